// How long headless chromium takes to draw a kaldo-view report: from asking
// for the page to the body's data-drawn=yes (every plot drawn), in a browser
// already started.  Prints the milliseconds; exits 77 where no chromium or
// playwright-core is found.  Run by bench/bench_report.cpp:
//   node bench/report_drawn.mjs REPORT.html
import * as h from '../tests/browser/harness.mjs';

const file = process.argv[2];
const browser = await h.launchChromium();
try {
  const start = Date.now();
  const { page, seen } = await h.openReport(browser, file);
  const ms = Date.now() - start;
  if (seen.errors.length) throw new Error(seen.errors.join('\n'));
  await page.close();
  console.log(ms);
} finally {
  await browser.close();
}
