// Writes the manual's pictures of the report into view/examples: each part of
// the worked example's report (taylor.kel), and the 3-D view of the manual's
// lit cylinder coloured by phase, as chromium shows them.
//
// node tests/browser/readme_pictures.mjs --view build/kaldo-view --kaldo build/kaldo --source .
import path from 'node:path';

import * as h from './harness.mjs';

const a = h.argumentsOf(process.argv.slice(2));
const dir = h.freshDirectory('report-pictures');
const out = path.join(a.source, 'view', 'examples');

async function pictures(browser, file, parts) {
  const { page } = await h.openReport(browser, file);
  for (const [selector, name, before] of parts) {
    if (before) await before(page);
    const part = page.locator(selector);
    await part.scrollIntoViewIfNeeded();
    await page.mouse.move(0, 0);
    await page.waitForTimeout(300);
    await part.screenshot({ path: path.join(out, name) });
    console.log('wrote ' + path.join(out, name));
  }
  await page.close();
}

async function main() {
  h.readmeTaylor(a, dir);
  h.writeReport(a, dir, ['taylor.kel', '--unit', 'cm', '--phi', '0,45,90', '-o', 'taylor-report.html']);
  h.readmeLitCylinder(a, dir);
  h.writeReport(a, dir, ['lit.kel', '-o', 'lit-report.html', '--phi', '0', '--conical', '60,90', '--element', 'cos:1.5']);
  const browser = await h.launchChromium();
  try {
    h.writeReport(a, dir, ['taylor.kel', '--unit', 'cm', '-o', 'taylor-tolerance.html', '--amp-sigma', '0.5',
      '--phase-sigma', '5', '--trials', '100']);
    await pictures(browser, path.join(dir, 'taylor-tolerance.html'), [['#tolerance', 'report-tolerance.png']]);
    h.writeReport(a, dir, ['taylor.kel', '--unit', 'cm', '-o', 'taylor-scan.html', '--scan', '0:60:5']);
    await pictures(browser, path.join(dir, 'taylor-scan.html'), [['#plot-scan', 'report-scan.png']]);
    await pictures(browser, path.join(dir, 'taylor-report.html'), [
      ['#summary', 'report-summary.png'],
      ['#plot-elements', 'report-elements.png'],
      ['#cuts', 'report-cuts.png'],
      ['#plot-map-front', 'report-map-front.png'],
      ['#plot-map-rear', 'report-map-rear.png'],
      ['#plot-map-azel', 'report-map-azel.png'],
      ['#plot-surface', 'report-surface.png'],
    ]);
    // The lit cylinder coloured by phase: the steering phases of its lit sector.
    const byPhase = async function (page) { await page.check('input[name=colour][value=phase]'); };
    await pictures(browser, path.join(dir, 'lit-report.html'), [['#plot-elements', 'report-lit-elements.png', byPhase]]);
  } finally {
    await browser.close();
  }
  h.removeDirectory(dir);
}

main().catch(function (e) {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
