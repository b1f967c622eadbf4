// The browser's half of bench/page_cpu.sh: opens the site in headless
// Chromium, starts the show, and once both it and the native window (its
// process id given) are at the menu, takes both CPU times over the same
// seconds and prints the shares and their ratio.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const { chromium } = require(path.join(root, 'tests/hosts/web/node_modules/playwright-core'));
const { serve } = require(path.join(root, 'tests/hosts/web/serve.js'));

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
const [width, height] = options.viewport.split('x').map(Number);
const hz = 100;  // clock ticks a second in /proc's times (USER_HZ)

// utime + stime of a process, in clock ticks; null once it is gone.
function cpuTicks(pid) {
  try {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return null;
  }
}
// The CPU ticks of each thread of a process, by thread name.
function threadTicks(pid) {
  const out = new Map();
  try {
    for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.replace(/^.*\) /, '').split(' ');
        out.set(tid, { name, ticks: Number(fields[11]) + Number(fields[12]) });
      } catch { /* gone */ }
    }
  } catch { /* gone */ }
  return out;
}
// Every process under `pid` and itself: its kind ('browser', or Chromium's
// --type, with the utility's service) by process id.
function tree(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = Number(fs.readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch { /* gone */ }
  }
  const kinds = new Map();
  const visit = (p) => {
    let kind = 'browser';
    try {
      // Chromium's children rewrite their command lines, spaces between.
      const line = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').replace(/\0/g, ' ');
      const type = line.match(/--type=(\S+)/);
      const service = line.match(/--utility-sub-type=(\S+)/);
      if (type) kind = type[1] + (service ? ` (${service[1].replace(/\.mojom\..*/, '')})` : '');
    } catch { /* gone */ }
    kinds.set(p, kind);
    (children.get(p) || []).forEach(visit);
  };
  visit(pid);
  return kinds;
}
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const found = (process.env.PATH || '').split(path.delimiter).map((d) => path.join(d, 'chromium')).find(fs.existsSync);
  return found || '/usr/bin/chromium';
}

(async () => {
  const windowStarted = Date.now();
  const site = await serve(options.site);
  const asRoot = process.getuid() === 0;
  const args = (process.env.CHROMIUM_ARGS || '').split(' ').filter(Boolean);
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, chromiumSandbox: !asRoot, args });
  try {
    const page = await browser.newPage({ viewport: { width, height } });
    // FLOOR=MODE: the floor page (page_floor.html) in the site's place.
    if (process.env.FLOOR) {
      await page.route('**/floor.html*', (route) =>
        route.fulfill({ contentType: 'text/html', path: path.join(__dirname, 'page_floor.html') }));
      await page.goto(`${site.url}floor.html?floor=${process.env.FLOOR}${(options.query || '').replace(/^\?/, '&')}`);
    } else {
      await page.goto(site.url + (options.query || ''));
    }
    await page.waitForFunction(() => window.invtro && (window.invtro.ready || window.invtro.failed));
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.invtro.frame >= 70 || window.invtro.failed, null, { timeout: 60000 });
    const painter = await page.evaluate(() => window.invtro.painter || 'the page\'s own');
    const inner = await page.evaluate(() => [innerWidth, innerHeight, window.invtro.screenWidth, window.invtro.screenHeight]);
    const failed = await page.evaluate(() => window.invtro.failed);
    if (failed) throw new Error(failed);
    const wait = windowStarted + 1000 * Number(options.title) - Date.now();
    if (wait > 0) await page.waitForTimeout(wait);

    // The browser and everything it started: this process's descendants.
    const kinds = tree(process.pid);
    kinds.delete(process.pid);
    const before = new Map([...kinds.keys()].map((p) => [p, cpuTicks(p)]));
    const threadsBefore = new Map([...kinds.keys()].map((p) => [p, threadTicks(p)]));
    const windowBefore = cpuTicks(options['window-pid']);
    const xvfbBefore = cpuTicks(options['xvfb-pid']);
    const t0 = Date.now();
    await page.waitForTimeout(1000 * Number(options.measure));
    const seconds = (Date.now() - t0) / 1000;
    const windowAfter = cpuTicks(options['window-pid']);
    const xvfbAfter = cpuTicks(options['xvfb-pid']);
    const byKind = new Map();
    let total = 0;
    for (const [p, kind] of kinds) {
      const after = cpuTicks(p);
      if (after === null || before.get(p) === null) continue;
      const used = after - before.get(p);
      total += used;
      byKind.set(kind, (byKind.get(kind) || 0) + used);
    }
    // With THREADS=1, the busiest threads of each kind too.
    const threadParts = [];
    for (const [p, kind] of kinds) {
      const was = threadsBefore.get(p);
      for (const [tid, { name, ticks }] of threadTicks(p)) {
        const used = ticks - (was.has(tid) ? was.get(tid).ticks : ticks);
        if (used > 0) threadParts.push([`${kind}/${name}`, used]);
      }
    }
    if (windowBefore === null || windowAfter === null) throw new Error('the window ended before the measurement');
    const share = (ticks) => (100 * ticks) / hz / seconds;
    const parts = [...byKind].sort((a, b) => b[1] - a[1]).filter(([, t]) => t > 0)
      .map(([kind, t]) => `${kind} ${share(t).toFixed(1)}`).join(', ');
    const state = await page.evaluate(() => ({ frame: window.invtro.frame, ended: window.invtro.ended }));
    console.log(`${seconds.toFixed(1)} s of menu; page at ${width}x${height}${options.query ? ' ' + options.query : ''}, ` +
      `painter ${painter}, show frame ${state.frame}; viewport ${inner[0]}x${inner[1]}, picture ${inner[2]}x${inner[3]}`);
    console.log(`page (headless Chromium, every process): ${share(total).toFixed(1)}% of one core (${parts})`);
    // The X server's copy of the window's picture is its own process's: the
    // browser's compositor does that work inside the page's share.
    console.log(`window (under Xvfb, ${options.window}):          ${share(windowAfter - windowBefore).toFixed(1)}% of one core` +
      (xvfbAfter === null ? '' : ` (and Xvfb ${share(xvfbAfter - xvfbBefore).toFixed(1)}%)`));
    if (process.env.THREADS) {
      const merged = new Map();
      for (const [name, t] of threadParts) merged.set(name, (merged.get(name) || 0) + t);
      console.log(`threads: ${[...merged].sort((a, b) => b[1] - a[1]).slice(0, 10)
        .map(([name, t]) => `${name} ${share(t).toFixed(1)}`).join(', ')}`);
    }
    if (windowAfter > windowBefore) {
      console.log(`ratio page / window: ${(total / (windowAfter - windowBefore)).toFixed(2)} (goal: at most 2.5)`);
    }
  } finally {
    await browser.close();
    await site.close();
  }
})().catch((error) => {
  console.error(`page_cpu: ${error.message}`);
  process.exit(1);
});
