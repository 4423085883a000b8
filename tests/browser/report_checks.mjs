// kaldo-view's HTML report in a real browser: Debian's chromium, headless,
// driven through playwright-core.  One check a run:
//
//   load     the reports of the manual's arrays load with no error on the
//            console and make no request of any network
//   plots    the 3-D view of the elements and every plot are drawn: a
//            screenshot of each is not blank, and the ink of its data lies in
//            its plot area
//   figures  the element count, the directivity and every figure of the cuts in
//            the page are those of kaldo-view pattern --json on the same file,
//            the plotted cuts pass through its samples, and the grating lobes
//            are those kaldo-view map lists
//   hover    hovering over an element shows its values as kaldo's listing of
//            the file prints them, and the switches of the 3-D view work
//   studies  the figures and envelopes of a tolerance study in the page are
//            those of kaldo-view tolerance --json with the same options, and
//            the table of a scan that of kaldo-view scan --json
//
// node report_checks.mjs --view KALDO-VIEW --kaldo KALDO --source REPO CHECK
import fs from 'node:fs';
import path from 'node:path';

import * as h from './harness.mjs';

const a = h.argumentsOf(process.argv.slice(2));
const dir = h.freshDirectory('report-' + a.check);

// The reports the checks look at: the manual's worked example, its cylinder
// steered with a lit sector, and its conformal design.
function taylorReport() {
  h.readmeTaylor(a, dir);
  h.writeReport(a, dir, ['taylor.kel', '--unit', 'cm', '-o', 'taylor.html']);
  return path.join(dir, 'taylor.html');
}

const LIT_OPTIONS = ['--phi', '0', '--conical', '60,90', '--element', 'cos:1.5'];
function litReport() {
  h.readmeLitCylinder(a, dir);
  h.writeReport(a, dir, ['lit.kel', '-o', 'lit.html'].concat(LIT_OPTIONS));
  return path.join(dir, 'lit.html');
}

// The worked example with both studies: a tolerance study of errors of
// amplitude and phase, and a scan.
const TOLERANCE_OPTIONS = ['--amp-sigma', '0.5', '--phase-sigma', '5', '--trials', '40', '--seed', '7'];
const SCAN_THETAS = '0:60:10', SCAN_PHIS = '0,45';
function studiesReport() {
  h.readmeTaylor(a, dir);
  h.writeReport(a, dir, ['taylor.kel', '--unit', 'cm', '-o', 'studies.html', '--scan', SCAN_THETAS, '--scan-phi', SCAN_PHIS]
    .concat(TOLERANCE_OPTIONS));
  return path.join(dir, 'studies.html');
}

function cylinderReport() {
  const console = h.readmeCylinder(a, dir);
  h.writeReport(a, dir, ['cyl.kel', '--unit', 'cm', '-o', 'cyl.html', '--element', 'cos:1']);
  return { file: path.join(dir, 'cyl.html'), listing: h.listingLines(console) };
}

// Every plot of a page, by the id of its place.
async function plotIds(page) {
  return page.evaluate(function () {
    return Array.from(document.querySelectorAll('div.plot')).map(function (d) { return d.id; });
  });
}

// Arrays at the edges: one element, and two that radiate nothing.
function edgeReports() {
  const files = [];
  for (const [name, rows] of [['one', ['0,0,0,0,0']], ['silent', ['0,0,0,-Inf,0', '1,0,0,-Inf,0']]]) {
    fs.writeFileSync(path.join(dir, name + '.csv'), ['x,y,z,amp_db,phase_deg'].concat(rows).join('\n') + '\n');
    h.run(a.view, ['import', name + '.csv', '-o', name + '.kel', '--freq', '10'], dir);
    h.writeReport(a, dir, [name + '.kel', '-o', name + '.html', '--size', '64']);
    files.push(path.join(dir, name + '.html'));
  }
  return files;
}

async function checkLoad(browser, checks) {
  for (const file of [taylorReport(), litReport(), cylinderReport().file].concat(edgeReports())) {
    const name = path.basename(file);
    const { page, seen } = await h.openReport(browser, file);
    checks.expect(seen.errors.length === 0, name + ': errors: ' + seen.errors.join('; '));
    checks.expect(seen.requests.length === 0, name + ': requests made: ' + seen.requests.join(', '));
    // Every place for a plot holds one that plotly.js drew.
    for (const id of await plotIds(page)) {
      const drawn = await page.evaluate(function (i) {
        const d = document.getElementById(i);
        return d.classList.contains('js-plotly-plot') && d.querySelector('.main-svg') !== null;
      }, id);
      checks.expect(drawn, name + ': ' + id + ' is not drawn');
    }
    // Nothing in the page names anything outside it.
    const outside = await page.evaluate(function () {
      const found = [];
      document.querySelectorAll('script[src], link[href], img[src], iframe, object, embed').forEach(function (e) {
        found.push(e.outerHTML.slice(0, 80));
      });
      return found;
    });
    checks.expect(outside.length === 0, name + ': elements that load from outside: ' + outside.join(', '));
    await page.close();
  }
}

// The rectangle of a plot's data, and those of its colour bars, legend and
// annotations (which hiding the data changes or may cover), relative to the
// plot's place on the page.
async function plotGeometry(page, id) {
  return page.evaluate(function (i) {
    const gd = document.getElementById(i);
    const box = gd.getBoundingClientRect();
    const s = gd._fullLayout._size;
    const relative = function (e) {
      const r = e.getBoundingClientRect();
      return { x: r.left - box.left, y: r.top - box.top, w: r.width, h: r.height };
    };
    const guides = Array.from(gd.querySelectorAll('.colorbar, .legend, .annotation, .gtitle')).map(relative);
    return { area: { x: s.l, y: s.t, w: s.w, h: s.h }, guides: guides, traces: gd.data.length };
  }, id);
}

// Shows the data of a plot, or makes it transparent (which keeps its legend,
// colour bars and layout as they are), and waits until it is drawn again.
async function showData(page, id, visible) {
  await page.evaluate(async function (args) {
    const gd = document.getElementById(args.id);
    if (!gd._kaldoOpacity) gd._kaldoOpacity = gd.data.map(function (t) { return t.opacity === undefined ? 1 : t.opacity; });
    await Plotly.restyle(gd, { opacity: args.visible ? gd._kaldoOpacity : gd.data.map(function () { return 0; }) });
    await new Promise(function (done) { requestAnimationFrame(function () { requestAnimationFrame(done); }); });
  }, { id: id, visible: visible });
  await page.waitForTimeout(300);
}

// Counts of the pixels of two screenshots of a plot, one with its data and one
// without: the inked pixels of the first inside the plot area, and the pixels
// that differ inside the plot area and outside it (less the guides).
async function compareInk(helper, withData, withoutData, geometry) {
  return helper.evaluate(async function (args) {
    async function pixels(b64) {
      const bytes = Uint8Array.from(atob(b64), function (c) { return c.charCodeAt(0); });
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext('2d', { willReadFrequently: true });
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height);
    }
    const p = await pixels(args.a), q = await pixels(args.b);
    const inside = function (r, x, y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
    const out = { width: p.width, height: p.height, areaPixels: 0, inkInArea: 0, differInArea: 0, differOutside: 0 };
    for (let y = 0; y < p.height; ++y)
      for (let x = 0; x < p.width; ++x) {
        const k = 4 * (y * p.width + x);
        const ink = p.data[k] < 240 || p.data[k + 1] < 240 || p.data[k + 2] < 240;
        const differ = Math.max(Math.abs(p.data[k] - q.data[k]), Math.abs(p.data[k + 1] - q.data[k + 1]),
          Math.abs(p.data[k + 2] - q.data[k + 2])) > 32;
        if (inside(args.g.area, x, y)) {
          ++out.areaPixels;
          if (ink) ++out.inkInArea;
          if (differ) ++out.differInArea;
        } else if (differ && !args.g.guides.some(function (r) { return inside(r, x, y); })) {
          ++out.differOutside;
        }
      }
    return out;
  }, { a: withData.toString('base64'), b: withoutData.toString('base64'), g: geometry });
}

async function checkPlots(browser, checks) {
  const helper = await browser.newPage();
  helper.setDefaultTimeout(600000);
  await helper.setContent('<!DOCTYPE html><title>pixels</title>');
  for (const file of [taylorReport(), litReport(), studiesReport()]) {
    const name = path.basename(file);
    const { page, seen } = await h.openReport(browser, file);
    const ids = await plotIds(page);
    checks.expect(ids.length >= 6, name + ': only ' + ids.length + ' plots');
    for (const id of ids) {
      const where = name + ' ' + id;
      const place = page.locator('#' + id);
      await place.scrollIntoViewIfNeeded();
      await page.mouse.move(0, 0);  // no hover label, no mode bar
      const geometry = await plotGeometry(page, id);
      const withData = await place.screenshot();
      await showData(page, id, false);
      const withoutData = await place.screenshot();
      await showData(page, id, true);
      const ink = await compareInk(helper, withData, withoutData, geometry);
      const area = ink.areaPixels;
      checks.expect(area > 10000, where + ': a plot area of ' + area + ' pixels');
      checks.expect(ink.inkInArea > 0.02 * area, where + ': blank: ' + ink.inkInArea + ' inked pixels of ' + area);
      checks.expect(ink.differInArea > 0.005 * area,
        where + ': the data draws only ' + ink.differInArea + ' pixels of the plot area\'s ' + area);
      checks.expect(ink.differOutside <= 0.01 * ink.differInArea + 20,
        where + ': the data draws ' + ink.differOutside + ' pixels outside the plot area (' + ink.differInArea + ' inside)');
      if (process.env.KALDO_BROWSER_SHOTS) {
        fs.writeFileSync(path.join(process.env.KALDO_BROWSER_SHOTS, name + '-' + id + '.png'), withData);
        fs.writeFileSync(path.join(process.env.KALDO_BROWSER_SHOTS, name + '-' + id + '-bare.png'), withoutData);
        fs.writeFileSync(path.join(process.env.KALDO_BROWSER_SHOTS, name + '-' + id + '.json'), JSON.stringify(geometry));
      }
    }
    checks.expect(seen.errors.length === 0, name + ': errors: ' + seen.errors.join('; '));
    await page.close();
  }
}

// The page's tables: the summary by key, and each cut's figures by key.
async function pageTables(page) {
  return page.evaluate(function () {
    const summary = {};
    document.querySelectorAll('#summary-table tr').forEach(function (tr) {
      summary[tr.dataset.key] = tr.querySelector('td').textContent;
    });
    const cuts = {};
    document.querySelectorAll('#figures-table tr[data-cut]').forEach(function (tr) {
      const f = {};
      tr.querySelectorAll('td[data-figure]').forEach(function (td) { f[td.dataset.figure] = td.textContent; });
      f.text = tr.textContent;
      cuts[tr.dataset.cut] = f;
    });
    return { summary: summary, cuts: cuts };
  });
}

// A number of the page against the JSON's: equal to the decimals the page shows.
function sameFigure(shown, value, decimals) {
  if (value === null || value === undefined) return shown === '-' || shown === undefined;
  return Math.abs(Number(shown) - value) <= 0.5 * Math.pow(10, -decimals) + 1e-6;
}

function cutLabel(c) {
  return (c.cut === 'phi' ? 'phi ' + c.phi_deg.toFixed(2) : 'theta ' + c.theta_deg.toFixed(2));
}

async function compareWithPattern(browser, checks, file, options) {
  const name = path.basename(file);
  const json = JSON.parse(h.run(a.view, ['pattern', file.replace(/\.html$/, '.kel'), '--json'].concat(options), dir));
  const { page } = await h.openReport(browser, file);
  const t = await pageTables(page);
  checks.expect(t.summary.elements === String(json.elements),
    name + ': elements ' + t.summary.elements + ', pattern says ' + json.elements);
  checks.expect(sameFigure(/^(-?[\d.]+) dBi/.exec(t.summary.directivity || '')?.[1], json.directivity_dbi, 2),
    name + ': directivity "' + t.summary.directivity + '", pattern says ' + json.directivity_dbi);
  checks.expect(sameFigure(/^(-?[\d.]+),/.exec(t.summary.taper_efficiency || '')?.[1], json.taper_efficiency, 4),
    name + ': taper efficiency "' + t.summary.taper_efficiency + '", pattern says ' + json.taper_efficiency);
  checks.expect(Object.keys(t.cuts).length === json.cuts.length, name + ': ' + Object.keys(t.cuts).length + ' cuts');
  const plotted = await page.evaluate(function () {
    const out = {};
    ['plot-cuts-phi', 'plot-cuts-conical'].forEach(function (id) {
      const gd = document.getElementById(id);
      if (!gd) return;
      gd.data.forEach(function (tr) {
        if (tr.mode === 'lines' && tr.x0 !== undefined) out[tr.name] = { x0: tr.x0, dx: tr.dx, y: tr.y };
      });
      out['floor ' + id] = gd.layout.yaxis.range[0];
    });
    return out;
  });
  let worst = -Infinity;
  for (const c of json.cuts) {
    const label = cutLabel(c);
    const f = t.cuts[label];
    if (!checks.expect(f, name + ': no figures for the cut ' + label)) continue;
    const along = c.cut === 'phi' ? 'theta' : 'phi';
    checks.expect(sameFigure(f.peak_at, c['peak_' + along + '_deg'], 3), name + ' ' + label + ': peak at ' + f.peak_at);
    checks.expect(sameFigure(f.peak_db, c.peak_db, 2), name + ' ' + label + ': peak ' + f.peak_db + ' dB');
    if (c.through_main_beam) {
      checks.expect(sameFigure(f.sidelobe_db, c.peak_sidelobe_db, 2), name + ' ' + label + ': sidelobe ' + f.sidelobe_db);
      checks.expect(sameFigure(f.sidelobe_at, c['sidelobe_' + along + '_deg'], 3), name + ' ' + label + ': sidelobe at ' + f.sidelobe_at);
      checks.expect(sameFigure(f.beamwidth_3db, c.beamwidth_3db_deg, 3), name + ' ' + label + ': 3 dB width ' + f.beamwidth_3db);
      checks.expect(sameFigure(f.beamwidth_10db, c.beamwidth_10db_deg, 3), name + ' ' + label + ': 10 dB width ' + f.beamwidth_10db);
      checks.expect(sameFigure(f.beamwidth_null, c.beamwidth_null_deg, 3), name + ' ' + label + ': null width ' + f.beamwidth_null);
      if (c.peak_sidelobe_db !== null) worst = Math.max(worst, c.peak_sidelobe_db);
    } else {
      checks.expect(/does not pass through the main beam/.test(f.text), name + ' ' + label + ': ' + f.text);
    }
    if (json.polarisation) {
      checks.expect(f.cross_db === (c.cross_polar_peak_db === null ? 'none' : undefined) ||
        sameFigure(f.cross_db, c.cross_polar_peak_db, 2), name + ' ' + label + ': cross-polar peak ' + f.cross_db);
      if (c.cross_polar_peak_db !== null)
        checks.expect(sameFigure(f.cross_at, c['cross_polar_peak_' + along + '_deg'], 3),
          name + ' ' + label + ': cross-polar peak at ' + f.cross_at);
    }
    // The plotted cut (and its cross-polar part) passes through every sample
    // of the JSON above the floor.
    const floor = plotted['floor plot-cuts-' + (c.cut === 'phi' ? 'phi' : 'conical')];
    const s = c.samples;
    const curves = [[label, 'db']].concat(json.polarisation ? [[label + ' cross-polar', 'cross_db']] : []);
    for (const [curve, key] of curves) {
      const p = plotted[curve];
      if (!checks.expect(p, name + ': the curve ' + curve + ' is not plotted')) continue;
      let off = 0, first = '';
      s[key].forEach(function (db, k) {
        if (db === null || db <= floor) return;
        const at = s[along + '_deg'][k];
        const i = Math.round((at - p.x0) / p.dx);
        if (Math.abs(p.x0 + i * p.dx - at) > 1e-6 || Math.abs(p.y[i] - db) > 0.0051) {
          if (!off++) first = along + ' ' + at + ': plotted ' + p.y[i] + ', pattern ' + db;
        }
      });
      checks.expect(off === 0, name + ' ' + curve + ': ' + off + ' samples off the pattern\'s, first ' + first);
    }
  }
  if (json.polarisation) {
    const pol = t.summary.polarisation || '';
    checks.expect(sameFigure(/co-polar directivity (-?[\d.]+) dBi/.exec(pol)?.[1], json.polarisation.co_polar_directivity_dbi, 2) &&
      sameFigure(/cross-polar peak (-?[\d.]+) dB/.exec(pol)?.[1], json.polarisation.cross_polar_peak_db, 2),
      name + ': polarisation "' + pol + '", pattern says ' + JSON.stringify(json.polarisation));
  }
  if (worst > -Infinity)
    checks.expect(sameFigure(/^(-?[\d.]+) dB/.exec(t.summary.peak_sidelobe || '')?.[1], worst, 2),
      name + ': peak sidelobe "' + t.summary.peak_sidelobe + '", the cuts\' highest ' + worst);
  await page.close();
  return t;
}

async function checkFigures(browser, checks) {
  await compareWithPattern(browser, checks, taylorReport(), []);
  await compareWithPattern(browser, checks, litReport(), LIT_OPTIONS);
  // The lit cylinder's elements polarised along their x axes, its co- and
  // cross-polar parts against x.
  const polarised = LIT_OPTIONS.concat(['--pol', 'x']);
  h.writeReport(a, dir, ['lit.kel', '-o', 'lit-pol.html'].concat(polarised));
  fs.copyFileSync(path.join(dir, 'lit.kel'), path.join(dir, 'lit-pol.kel'));
  await compareWithPattern(browser, checks, path.join(dir, 'lit-pol.html'), polarised);
  // A grid 0.9 wavelengths apart steered to theta 30 with 3-bit phase
  // shifters: the grating lobes of the page are those kaldo-view map lists,
  // and its quantisation lobes those of pattern.
  h.wideGrid(a, dir);
  const gridOptions = ['--steer', '30,0', '--element', 'cos:1', '--phase-bits', '3'];
  h.writeReport(a, dir, ['grid.kel', '-o', 'grid.html'].concat(gridOptions));
  const t = await compareWithPattern(browser, checks, path.join(dir, 'grid.html'), gridOptions);
  const map = h.run(a.view, ['map', 'grid.kel', '-o', 'grid.svg'].concat(gridOptions), dir);
  const listed = [];
  for (const m of map.matchAll(/theta +(-?[\d.]+) +phi +(-?[\d.]+) +u +(-?[\d.]+) +v +(-?[\d.]+)/g))
    listed.push('theta ' + m[1] + ', phi ' + m[2] + ' (u ' + m[3] + ', v ' + m[4] + ')');
  const shown = /none in the visible region/.test(t.summary.grating_lobes) ? [] :
    t.summary.grating_lobes.split(/(?<=dB)/).map(function (s) { return s.replace(/:.*$/, '').trim(); }).filter(Boolean);
  checks.expect(listed.length > 0, 'kaldo-view map lists no grating lobe of grid.kel: ' + map);
  const json = JSON.parse(h.run(a.view, ['pattern', 'grid.kel', '--json'].concat(gridOptions), dir));
  // Printed as kaldo-view prints a number: a value that rounds to zero has no sign.
  const fixed = function (v) { return v.toFixed(2).replace(/^-(0\.0+)$/, '$1'); };
  const lobes = json.hardware.quantisation_lobes.map(function (l) {
    return 'm ' + l.m + ': expected ' + fixed(l.expected_db) + ' dB, ' +
      (l.in_view ? fixed(l.level_db) + ' dB at theta ' + fixed(l.theta_deg) + ', phi ' + fixed(l.phi_deg)
        : 'not in the visible region');
  });
  checks.expect(lobes.length > 0 && t.summary.quantisation_lobes === lobes.join(''),
    'grid.html: quantisation lobes "' + t.summary.quantisation_lobes + '", pattern says ' + JSON.stringify(lobes));
  checks.expect(JSON.stringify(shown) === JSON.stringify(listed),
    'grid.html: grating lobes ' + JSON.stringify(shown) + ', map lists ' + JSON.stringify(listed));
}

// Where an element is drawn on the screen: its position through the 3-D
// view's camera, in the page's pixels.
async function screenPosition(page, index) {
  return page.evaluate(function (i) {
    const gd = document.getElementById('plot-elements');
    const scene = gd._fullLayout.scene._scene;
    const c = scene.glplot.cameraParams;
    const d = scene.dataScale;
    const t = gd.data[0];
    let v = [t.x[i] * d[0], t.y[i] * d[1], t.z[i] * d[2], 1];
    for (const m of [c.model, c.view, c.projection]) {
      const w = [0, 0, 0, 0];
      for (let r = 0; r < 4; ++r) for (let k = 0; k < 4; ++k) w[r] += m[k * 4 + r] * v[k];
      v = w;
    }
    const box = scene.glplot.canvas.getBoundingClientRect();
    return { x: box.left + (v[0] / v[3] + 1) / 2 * box.width, y: box.top + (1 - v[1] / v[3]) / 2 * box.height };
  }, index);
}

// The numbers of the hover label shown, in order, line by line.
async function hoverNumbers(page) {
  return page.evaluate(function () {
    const label = document.querySelector('#plot-elements .hovertext text');
    if (!label) return null;
    const lines = label.querySelectorAll('tspan.line');
    const text = lines.length ? Array.from(lines).map(function (t) { return t.textContent; }).join('\n') : label.textContent;
    return text.match(/-?\d+(\.\d+)?/g);
  });
}

async function checkHover(browser, checks) {
  const { file, listing } = cylinderReport();
  checks.expect(listing.size === 40, 'kaldo listed ' + listing.size + ' elements of cyl.kel');
  const { page, seen } = await h.openReport(browser, file);
  // The label of every element holds its number and its listing line.
  const labels = await page.evaluate(function () { return document.getElementById('plot-elements').data[0].hovertext; });
  checks.expect(labels.length === listing.size, labels.length + ' labels for ' + listing.size + ' elements');
  labels.forEach(function (label, i) {
    const numbers = label.match(/-?\d+(\.\d+)?/g);
    checks.expect(JSON.stringify(numbers) === JSON.stringify([String(i + 1)].concat(listing.get(i + 1))),
      'the label of element ' + (i + 1) + ' is "' + label + '", its listing line ' + listing.get(i + 1));
  });
  // Over the view, the label of the element under the mouse.
  await page.locator('#plot-elements').scrollIntoViewIfNeeded();
  const matched = new Set();
  for (const n of [1, 3, 8, 11, 20, 27, 33, 39, 40]) {
    const at = await screenPosition(page, n - 1);
    // Near the point the element is drawn at, the first place that shows a label.
    let numbers = null;
    for (let r = 0; r <= 6 && !numbers; r += 2)
      for (const [dx, dy] of [[0, 0], [r, 0], [-r, 0], [0, r], [0, -r]]) {
        await page.mouse.move(at.x + dx, at.y + dy);
        // The label comes once plotly.js has picked the point: up to a second.
        for (let wait = 0; wait < 10 && !numbers; ++wait) {
          await page.waitForTimeout(100);
          numbers = await hoverNumbers(page);
        }
        if (numbers) break;
      }
    if (!checks.expect(numbers, 'no label over element ' + n)) continue;
    // The label names its element and gives its listing line's fields.
    const shownNumber = Number(numbers[0]);
    const line = listing.get(shownNumber);
    if (!checks.expect(line, 'the label names element ' + numbers[0] + ', which kaldo did not list')) continue;
    checks.expect(JSON.stringify(numbers.slice(1)) === JSON.stringify(line),
      'element ' + shownNumber + ': the label shows ' + numbers.slice(1).join(' ') + ', the listing ' + line.join(' '));
    matched.add(shownNumber);
    await page.mouse.move(0, 0);
  }
  checks.expect(matched.size >= 5, 'labels of only ' + matched.size + ' elements were seen: ' + [...matched].join(', '));

  // The switches: colour by phase, the pointing arrows off, the x axes on.
  const state = function () {
    return page.evaluate(function () {
      const gd = document.getElementById('plot-elements');
      return { colour: gd.data[0].marker.color.slice(0, 40), visible: gd.data.map(function (t) { return t.visible; }),
        title: gd.data[0].marker.colorbar.title.text };
    });
  };
  const before = await state();
  await page.check('input[name=colour][value=phase]');
  await page.uncheck('#show-pointing');
  await page.check('#show-xaxes');
  await page.waitForTimeout(300);
  const after = await state();
  const phases = [...listing.keys()].sort(function (x, y) { return x - y; }).map(function (n) { return Number(listing.get(n)[4]); });
  checks.expect(before.title === 'Ampl (dB)' && after.title === 'Phase (deg)', 'colour bar titles ' + before.title + ', ' + after.title);
  checks.expect(JSON.stringify(after.colour) === JSON.stringify(phases), 'coloured by ' + JSON.stringify(after.colour) + ', the phases are ' + JSON.stringify(phases));
  checks.expect(after.visible[1] === false && after.visible[2] === false && after.visible[3] === true && after.visible[4] === true,
    'visible traces after the switches: ' + JSON.stringify(after.visible));
  checks.expect(seen.errors.length === 0, 'errors: ' + seen.errors.join('; '));
}

// The figures of a distribution as kaldo-view gives them, worked here from
// the trials: mean, standard deviation (n - 1), the 10th, 50th and 90th
// percentiles (interpolated between the sorted values) and the largest.
function spread(values) {
  const v = values.filter(function (x) { return x !== null; }).sort(function (x, y) { return x - y; });
  const mean = v.reduce(function (s, x) { return s + x; }, 0) / v.length;
  const std = Math.sqrt(v.reduce(function (s, x) { return s + (x - mean) * (x - mean); }, 0) / (v.length - 1));
  const at = function (p) {
    const r = p / 100 * (v.length - 1), i = Math.floor(r);
    return i + 1 < v.length ? v[i] + (r - i) * (v[i + 1] - v[i]) : v[i];
  };
  return [mean, std, at(10), at(50), at(90), v[v.length - 1]];
}

async function checkStudies(browser, checks) {
  const file = studiesReport();
  const json = JSON.parse(h.run(a.view, ['tolerance', 'taylor.kel', '--json'].concat(TOLERANCE_OPTIONS), dir));
  const { page } = await h.openReport(browser, file);
  const rows = await page.evaluate(function () {
    const out = {};
    document.querySelectorAll('#tolerance-spread tr[data-key]').forEach(function (tr) {
      out[tr.dataset.key] = Array.from(tr.querySelectorAll('td')).slice(1).map(function (td) { return td.textContent; });
    });
    out.nominal = document.querySelector('#tolerance-table tr[data-key=nominal] td').textContent;
    return out;
  });
  const expected = {
    peak_sidelobe: [[json.nominal.peak_sidelobe_db].concat(spread(json.peak_sidelobe_db)), 2],
    directivity_loss: [[0].concat(spread(json.directivity_loss_db)), 3],
    pointing_error: [[0].concat(spread(json.pointing_error_deg)), 4],
  };
  for (const [key, [values, decimals]] of Object.entries(expected)) {
    const shown = rows[key];
    if (!checks.expect(shown && shown.length === 7, 'studies.html: no row ' + key)) continue;
    values.forEach(function (v, i) {
      checks.expect(sameFigure(shown[i], v, decimals), 'studies.html ' + key + ' column ' + i + ': ' + shown[i] + ', the trials give ' + v);
    });
  }
  checks.expect(sameFigure(/directivity (-?[\d.]+) dBi/.exec(rows.nominal)?.[1], json.nominal.directivity_dbi, 2),
    'studies.html: nominal "' + rows.nominal + '", tolerance says ' + json.nominal.directivity_dbi);
  // Each cut's envelope is tolerance's, sample for sample at its step.
  const plotted = await page.evaluate(function () {
    return Array.from(document.querySelectorAll('[id^=plot-tolerance-cut-]')).map(function (gd) {
      return gd.data.slice(0, 3).map(function (t) { return { x0: t.x0, dx: t.dx, y: t.y }; });
    });
  });
  const floor = await page.evaluate(function () { return document.getElementById('plot-tolerance-cut-0').layout.yaxis.range[0]; });
  checks.expect(plotted.length === json.cuts.length, 'studies.html: ' + plotted.length + ' cuts plotted');
  json.cuts.forEach(function (c, k) {
    let off = 0, first = '';
    ['nominal_db', 'mean_db', 'envelope_db'].forEach(function (key, s) {
      const p = plotted[k][s];
      c.samples[key].forEach(function (db, i) {
        if (db === null || db <= floor) return;
        const at = c.samples.theta_deg[i];
        const j = Math.round((at - p.x0) / p.dx);
        if (Math.abs(p.y[j] - db) > 0.0051 && !off++) first = key + ' at ' + at + ': plotted ' + p.y[j] + ', tolerance ' + db;
      });
    });
    checks.expect(off === 0, 'studies.html cut ' + k + ': ' + off + ' samples off, first ' + first);
  });

  // The scan's table is scan's, point for point.
  const scan = JSON.parse(h.run(a.view, ['scan', 'taylor.kel', '--json', '--theta', SCAN_THETAS, '--phi', SCAN_PHIS,
    '--step', '1'], dir));
  const table = await page.evaluate(function () {
    const out = {};
    document.querySelectorAll('#scan-table tr[data-scan]').forEach(function (tr) {
      out[tr.dataset.scan] = Array.from(tr.querySelectorAll('td')).map(function (td) { return td.textContent; });
    });
    return out;
  });
  checks.expect(Object.keys(table).length === scan.points.length,
    'studies.html: ' + Object.keys(table).length + ' scan directions, scan gives ' + scan.points.length);
  for (const p of scan.points) {
    const row = table[p.theta_deg.toFixed(2) + ' ' + p.phi_deg.toFixed(2)];
    if (!checks.expect(row, 'studies.html: no scan row for theta ' + p.theta_deg + ', phi ' + p.phi_deg)) continue;
    const where = 'studies.html scan theta ' + p.theta_deg + ', phi ' + p.phi_deg;
    checks.expect(sameFigure(row[2], p.directivity_dbi, 2), where + ': directivity ' + row[2] + ', scan ' + p.directivity_dbi);
    checks.expect(sameFigure(row[3], p.scan_loss_db, 2), where + ': scan loss ' + row[3] + ', scan ' + p.scan_loss_db);
    checks.expect(sameFigure(row[5], p.beamwidth_3db_deg, 3), where + ': 3 dB width ' + row[5] + ', scan ' + p.beamwidth_3db_deg);
    checks.expect(sameFigure(row[6], p.beamwidth_across_deg, 3), where + ': across ' + row[6] + ', scan ' + p.beamwidth_across_deg);
    checks.expect(sameFigure(row[7], p.peak_sidelobe_db, 2), where + ': sidelobe ' + row[7] + ', scan ' + p.peak_sidelobe_db);
    checks.expect(row[8] === (p.grating_lobe ? 'yes' : 'no'), where + ': grating lobe ' + row[8]);
  }
  await page.close();
}

const CHECKS = { load: checkLoad, plots: checkPlots, figures: checkFigures, hover: checkHover, studies: checkStudies };

async function main() {
  const check = CHECKS[a.check];
  if (!check || !a.view || !a.kaldo || !a.source) {
    console.error('usage: node report_checks.mjs --view KALDO-VIEW --kaldo KALDO --source REPO ' + Object.keys(CHECKS).join('|'));
    process.exit(2);
  }
  const browser = await h.launchChromium();
  const checks = new h.Checks();
  try {
    await check(browser, checks);
  } finally {
    await browser.close();
  }
  checks.finish(a.check);
  h.removeDirectory(dir);
}

main().catch(function (e) {
  console.error(a.check + ': ' + (e && e.stack ? e.stack : e));
  console.error('(its files are kept in ' + dir + ')');
  process.exit(1);
});
