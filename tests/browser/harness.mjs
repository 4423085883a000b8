// What the browser tests of kaldo-view's report share: the programs, the
// arrays of the manual made with them, and chromium, started headless through
// playwright-core from the chromium installed on the machine (never a browser
// playwright downloads).
//
// A test that cannot run here (no chromium, no playwright-core, a kaldo-view
// built without plotly.js) exits with SKIP after saying why, unless
// KALDO_REQUIRE_BROWSER=1 is set (CI sets it), when it fails instead.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const SKIP = 77;

// --view, --kaldo and --source from the command line (made absolute, for
// programs run in other directories), and the check's name.
export function argumentsOf(argv) {
  const a = { check: null };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--view') a.view = path.resolve(argv[++i]);
    else if (argv[i] === '--kaldo') a.kaldo = path.resolve(argv[++i]);
    else if (argv[i] === '--source') a.source = path.resolve(argv[++i]);
    else a.check = argv[i];
  }
  return a;
}

// Ends the test as skipped, or as failed where it has to run.
export function cannotRun(why) {
  if (process.env.KALDO_REQUIRE_BROWSER === '1') {
    console.error('FAIL: ' + why + ' (KALDO_REQUIRE_BROWSER=1: the browser tests must run)');
    process.exit(1);
  }
  console.log('SKIP: ' + why);
  process.exit(SKIP);
}

// The chromium to drive: $CHROMIUM, else chromium (Debian's name) or
// chromium-browser on the PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return fs.existsSync(process.env.CHROMIUM) ? process.env.CHROMIUM : null;
  for (const dir of (process.env.PATH || '').split(path.delimiter))
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch (e) {
        // not here
      }
    }
  return null;
}

// chromium started headless with a fresh profile, as this machine needs it:
// no GPU, no QUIC and none of chromium's own calls home.  Its sandbox stays on
// except for root, for whom chromium will not start with it.
export async function launchChromium() {
  const executable = findChromium();
  if (!executable) cannotRun('no chromium found (install it with ./install-deps --test, or set CHROMIUM)');
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch (e) {
    cannotRun('playwright-core is not installed (./install-deps --test runs npm ci)');
  }
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  return chromium.launch({
    executablePath: executable,
    headless: true,
    chromiumSandbox: !asRoot,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

export function freshDirectory(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'kaldo-' + tag + '-'));
}

// Runs a program in dir; its output, or a thrown error naming the command.
export function run(program, args, dir, input) {
  const r = spawnSync(program, args, { cwd: dir, input: input, encoding: 'utf8', maxBuffer: 1 << 28 });
  if (r.status !== 0)
    throw new Error(path.basename(program) + ' ' + args.join(' ') + ' exited with ' + r.status + ': ' + (r.error || r.stderr));
  return r.stdout;
}

// kaldo-view report, skipped when this kaldo-view cannot write reports.
export function writeReport(a, dir, args) {
  const r = spawnSync(a.view, ['report'].concat(args), { cwd: dir, encoding: 'utf8' });
  if (r.status !== 0 && /built without plotly\.js/.test(r.stderr)) cannotRun(r.stderr.trim());
  if (r.status !== 0) throw new Error('kaldo-view report ' + args.join(' ') + ' exited with ' + r.status + ': ' + r.stderr);
  return r.stdout;
}

// The fenced blocks of a page of the manual (docs/PAGE) that follow
// "<!-- example KIND NAME -->".
export function manualExamples(source, page) {
  const text = fs.readFileSync(path.join(source, 'docs', page), 'utf8');
  const out = [];
  const re = /<!-- example (\w+)(?: ([^ ]+))? -->\n```\n([\s\S]*?)```\n/g;
  for (let m = re.exec(text); m; m = re.exec(text)) out.push({ kind: m[1], name: m[2] || '', body: m[3] });
  return out;
}

// The lines of kaldo's listing of the elements (li,fi) in a console transcript:
// element number -> the fields of its line, as printed.
export function listingLines(console) {
  const lines = new Map();
  for (const line of console.split('\n')) {
    const m = /^ {0,4}(\d+)((?: +-?[\d.]+){8})\s*$/.exec(line);
    if (m) lines.set(Number(m[1]), m[2].trim().split(/ +/));
  }
  return lines;
}

// The manual's conformal design (docs/replays.md): kaldo run on its command
// file, its boundary table and its keyboard lines, in dir.  Returns kaldo's
// console, which holds the listing of cyl.kel (in cm).
export function readmeCylinder(a, dir) {
  const ex = manualExamples(a.source, 'replays.md');
  for (const e of ex) if (e.kind === 'file') fs.writeFileSync(path.join(dir, e.name), e.body);
  const keyboard = ex.find(function (e) { return e.kind === 'keyboard'; });
  return run(a.kaldo, [], dir, keyboard.body);
}

// The manual's worked example, taylor.kel: 20 x 20 elements 0.6 in. apart at
// 10 GHz, a 30 dB, n-bar 5 Taylor taper both ways, typed at kaldo as
// taylor-keyboard.txt has it.
export function readmeTaylor(a, dir) {
  if (fs.existsSync(path.join(dir, 'taylor.kel'))) return;
  run(a.kaldo, [], dir, fs.readFileSync(path.join(a.source, 'tests', 'browser', 'taylor-keyboard.txt'), 'utf8'));
}

// The manual's cylinder brought in from a table, steered to theta 60 with the
// sector facing the beam lit: lit.kel.
export function readmeLitCylinder(a, dir) {
  fs.copyFileSync(path.join(a.source, 'view', 'examples', 'cylinder.csv'), path.join(dir, 'cylinder.csv'));
  run(a.view, ['import', 'cylinder.csv', '-o', 'cylinder.kel', '--freq', '10'], dir);
  run(a.view, ['steer', 'cylinder.kel', '-o', 'lit.kel', '--to', '60,0', '--sector', '50'], dir);
}

// A 16 x 16 grid 0.9 wavelengths apart in x and y: steered off broadside it has
// a grating lobe in view.
export function wideGrid(a, dir) {
  const rows = ['x,y,z,amp_db,phase_deg'];
  for (let i = 0; i < 16; ++i)
    for (let j = 0; j < 16; ++j) rows.push([(i - 7.5) * 0.9, (j - 7.5) * 0.9, 0, 0, 0].join(','));
  fs.writeFileSync(path.join(dir, 'grid.csv'), rows.join('\n') + '\n');
  run(a.view, ['import', 'grid.csv', '-o', 'grid.kel', '--freq', '10', '--unit', 'wl'], dir);
}

// Opens a report in a new page, recording every request it makes, every
// error on its console and every uncaught exception, and waits until its
// plots are drawn.
export async function openReport(browser, file) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 1000 } });
  const seen = { requests: [], errors: [] };
  const url = 'file://' + path.resolve(file);
  page.on('request', function (r) { if (r.url() !== url) seen.requests.push(r.url()); });
  page.on('websocket', function (w) { seen.requests.push(w.url()); });
  page.on('console', function (m) { if (m.type() === 'error') seen.errors.push('console: ' + m.text()); });
  page.on('pageerror', function (e) { seen.errors.push('exception: ' + e.message); });
  // Nothing may leave the machine: any request but the file itself is cut off.
  await page.route(function (u) { return u.href !== url; }, function (route) { route.abort(); });
  // A loaded machine may take minutes to parse the page's scripts and draw its
  // plots: wait for the drawing itself, with deadlines far beyond a quiet
  // machine's seconds, for every step the checks take on the page.
  page.setDefaultTimeout(600000);
  await page.goto(url, { waitUntil: 'commit', timeout: 600000 });
  await page.waitForSelector('body[data-drawn=yes]', { timeout: 600000 });
  return { page: page, seen: seen };
}

// Failures collected, so that one run reports them all.
export class Checks {
  constructor() { this.failures = []; }
  expect(ok, what) {
    if (!ok) this.failures.push(what);
    return ok;
  }
  finish(name) {
    if (this.failures.length) {
      console.error(name + ': ' + this.failures.length + ' failed:\n  ' + this.failures.join('\n  '));
      process.exit(1);
    }
    console.log(name + ': passed');
  }
}

export function removeDirectory(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
}

export { execFileSync };
