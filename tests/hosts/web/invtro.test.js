// The browser build as a visitor meets it: headless Chromium opens the built
// page from a loopback server, starts the show with a key or a click, and
// what the canvas shows is held against the native build's headless shots of
// the same show frames.
//
//   INVTRO_WEB_SITE  the built folder (default build-web/site)
//   INVTRO_NATIVE    the native program (default build/invtro)
//   CHROMIUM         the browser (default: chromium on PATH)
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serve } = require('./serve.js');
const { decodePng } = require('./png.js');

const root = path.resolve(__dirname, '../../..');
const siteDir = path.resolve(process.env.INVTRO_WEB_SITE || path.join(root, 'build-web/site'));
const nativeProgram = path.resolve(process.env.INVTRO_NATIVE || path.join(root, 'build/invtro'));
const WIDTH = 320;
const HEIGHT = 200;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

let site;
let browser;
let scratch;

// The party's facts, from which the page takes its words (content/party.txt).
const facts = Object.fromEntries(fs.readFileSync(path.join(root, 'content/party.txt'), 'utf8')
  .split(/\r?\n/).filter((line) => /^\s*[a-z]+\s*=/.test(line))
  .map((line) => line.split('=').map((part) => part.trim())).map(([key, ...rest]) => [key, rest.join('=')]));
const invitationTitle = `${facts.name} ${facts.year} invitation`;

before(async () => {
  assert.ok(fs.existsSync(path.join(siteDir, 'index.html')), `no site in ${siteDir} (tools/web/build.sh)`);
  assert.ok(fs.existsSync(nativeProgram), `no native program at ${nativeProgram}`);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'invtro-web-'));
  site = await serve(siteDir);
  // Chromium's sandbox cannot run as root; anyone else keeps it.
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, chromiumSandbox: !asRoot });
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// --- The native reference ---------------------------------------------------

function runNative(args) {
  return execFileSync(nativeProgram, ['--headless', ...args], {
    cwd: path.join(root, 'content'),
    env: { ...process.env, XDG_CONFIG_HOME: scratch, HOME: scratch },
    encoding: 'utf8',
    maxBuffer: 1 << 24,
  });
}

// The indexed picture of a show frame (or of a display tick) and its palette.
// A tick past the start-up runs the show as far as `frames` allows.
function nativeShot({ frame, tick, keys = '', frames = 1 }) {
  const file = path.join(scratch, `shot-${frame ?? 't' + tick}-${keys.replace(/\W/g, '_')}.png`);
  const args = frame !== undefined
    ? ['--frames', String(frame + 1), '--shot', `${frame}:${file}`]
    : ['--frames', String(frames), '--shot-tick', `${tick}:${file}`];
  if (keys) args.push('--keys', keys);
  runNative(args);
  return decodePng(fs.readFileSync(file));
}

// --- The page ---------------------------------------------------------------

async function openPage(query = '', { init } = {}) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  const errors = [];
  const consoleLines = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => consoleLines.push(`${message.type()}: ${message.text()}`));
  if (init) await page.addInitScript(init);
  const loadStart = Date.now();
  await page.goto(site.url + query);
  await page.waitForFunction(() => window.invtro && window.invtro.ready);
  const readyMs = Date.now() - loadStart;
  return { page, errors, consoleLines, readyMs };
}

const state = (page) => page.evaluate(() => ({ ...window.invtro }));

async function waitFor(page, predicate, arg, timeout = 60000) {
  await page.waitForFunction(predicate, arg, { timeout, polling: 10 });
}

// The canvas as the visitor sees it, scaled by the page, brought back to the
// picture's size (320x200, or the text screen's 720x400) by sampling each
// source pixel's centre: RGB triples.
async function shownPicture(page, width = WIDTH, height = HEIGHT) {
  const shot = decodePng(await page.locator('#screen').screenshot());
  const out = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    const sy = Math.floor(((y + 0.5) * shot.height) / height);
    for (let x = 0; x < width; x++) {
      const sx = Math.floor(((x + 0.5) * shot.width) / width);
      const from = (sy * shot.width + sx) * shot.channels;
      out.set(shot.pixels.subarray(from, from + 3), (y * width + x) * 3);
    }
  }
  return out;
}

// The palette index each shown colour stands for (the first entry of that
// colour), and the same for the native picture, so that entries of equal
// colour count as one.
function indicesOf(rgb, palette) {
  const first = new Map();
  palette.forEach(([r, g, b], i) => {
    const key = (r << 16) | (g << 8) | b;
    if (!first.has(key)) first.set(key, i);
  });
  const out = new Int16Array(rgb.length / 3);
  for (let i = 0; i < out.length; i++) {
    const key = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
    out[i] = first.has(key) ? first.get(key) : -1;
  }
  return out;
}

// Pixels that differ, over the whole picture or only where the native
// picture has one of `only` (the text colours).
function differences(shown, native, only = null) {
  const shownIndices = indicesOf(shown, native.palette);
  const nativeRgb = new Uint8Array(native.pixels.length * 3);
  native.pixels.forEach((index, i) => nativeRgb.set(native.palette[index], 3 * i));
  const nativeIndices = indicesOf(nativeRgb, native.palette);
  let compared = 0;
  let differing = 0;
  for (let i = 0; i < native.pixels.length; i++) {
    if (only && !only.includes(native.pixels[i])) continue;
    ++compared;
    if (shownIndices[i] !== nativeIndices[i]) ++differing;
  }
  return { compared, differing };
}

function distinctColours(rgb, x0, x1) {
  const colours = new Set();
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = x0; x < x1; x++) {
      const i = 3 * (y * WIDTH + x);
      colours.add((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
    }
  }
  return colours.size;
}

async function pressAndWait(page, key, frames) {
  const { frame } = await state(page);
  await page.keyboard.press(key);
  await waitFor(page, (until) => window.invtro.frame >= until, frame + frames);
}

function siteBytes() {
  return fs.readdirSync(siteDir).reduce((sum, name) => sum + fs.statSync(path.join(siteDir, name)).size, 0);
}

// --- The tests --------------------------------------------------------------

test('a visitor starts the show with a key, tours a page and leaves through EXIT', { timeout: 180000 }, async (t) => {
  const { page, errors, consoleLines, readyMs } = await openPage();
  assert.equal(await page.locator('#start').textContent(), 'Press any key or click to start');

  // The key that starts the show belongs to the page.
  await page.keyboard.press('Space');
  await waitFor(page, () => window.invtro.firstTitleMs !== null);
  const started = await state(page);
  t.diagnostic(`site ${(siteBytes() / 1e6).toFixed(2)} MB; page load to ready ${readyMs} ms; ` +
    `key to first title frame ${Math.round(started.firstTitleMs - started.startMs)} ms; ` +
    `navigation start to first title frame ${Math.round(started.firstTitleMs)} ms`);

  // The title holds still from tick 256 to 555: the picture must be exact.
  await waitFor(page, () => window.invtro.startUpTicks >= 300);
  const title = await shownPicture(page);
  const afterTitle = await state(page);
  assert.ok(afterTitle.startUpTicks < 540, `the title was gone before it was read (${afterTitle.startUpTicks})`);
  assert.deepEqual(differences(title, nativeShot({ tick: 400 })).differing, 0, 'title picture');

  // The menu, faded in, over a moving landscape.
  await waitFor(page, () => window.invtro.frame >= 150, undefined, 30000);
  const menu = await shownPicture(page);
  const menuText = differences(menu, nativeShot({ frame: 150 }), [1, 2]);
  assert.ok(menuText.compared > 1000, 'the native menu has text');
  assert.equal(menuText.differing, 0, 'menu text');
  assert.ok(distinctColours(menu, 0, 100) >= 16, 'the landscape fills the left band');
  await page.waitForTimeout(300);
  const later = await shownPicture(page);
  assert.notDeepEqual(later.subarray(0, WIDTH * 3 * 100), menu.subarray(0, WIDTH * 3 * 100),
    'the landscape moves');

  // The music plays: the worklet runs and what it played lately is sound,
  // not silence.
  const audio = await page.evaluate(() => ({ state: window.invtroSound.context.state, ...window.invtro.sound }));
  assert.equal(audio.state, 'running');
  assert.equal(audio.path, 'worklet');
  assert.ok(audio.peak > 0.01, `the music is silent (peak ${audio.peak})`);

  // Down, Enter: the second page opens.
  await pressAndWait(page, 'ArrowDown', 40);
  await pressAndWait(page, 'Enter', 320);
  const pageText = differences(await shownPicture(page),
    nativeShot({ frame: 400, keys: '40:Down,80:Enter' }), [1, 2, 3, 10]);
  assert.ok(pageText.compared > 2000, 'the native page has text');
  assert.equal(pageText.differing, 0, 'page text');

  // Esc back to the menu, Esc to EXIT, Enter: the exit screen on the canvas,
  // the same picture as the native program's at the same display tick (the
  // native run, given its keys sooner, is over by then), with its text too.
  await pressAndWait(page, 'Escape', 320);
  await pressAndWait(page, 'Escape', 40);
  await page.keyboard.press('Enter');
  await waitFor(page, () => window.invtro.ended, undefined, 30000);
  assert.equal(await page.locator('#screen').isVisible(), true);
  const ended = await state(page);
  assert.deepEqual([ended.width, ended.height], [720, 400]);
  const nativeKeys = '40:Down,80:Enter,400:Esc,720:Esc,760:Enter';
  const nativeExit = nativeShot({ tick: ended.tick, keys: nativeKeys, frames: 100000 });
  assert.equal(nativeExit.width, 720, `native tick ${ended.tick} is the exit screen`);
  // The canvas's own pixels, and what the visitor sees of them: at a size
  // where the page's 4:3 box (and the line under it) falls on whole pixels.
  const canvasRgb = await page.evaluate(() => window.invtro.picture().filter((_, i) => i % 4 !== 3));
  assert.equal(differences(Uint8Array.from(canvasRgb), nativeExit).differing, 0, 'canvas pixels');
  await page.setViewportSize({ width: 1440, height: 1120 });
  const exitScreen = differences(await shownPicture(page, 720, 400), nativeExit);
  assert.equal(exitScreen.compared, 720 * 400);
  assert.equal(exitScreen.differing, 0, 'exit screen pixels differing from the native tick');
  assert.equal(await page.locator('#again').isVisible(), true);
  assert.equal(await page.locator('#again a').textContent(), 'Watch the show again');
  // A phone held upright: the whole screen and the line under it still fit.
  // The canvas takes its new size in the next rendering step, before it is
  // painted: the box is measured after that.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const phone = await page.locator('#screen').boundingBox();
  assert.ok(phone.x >= 0 && phone.width <= 390, `the canvas fits the phone (${phone.width})`);
  assert.equal(await page.locator('#again').isVisible(), true);
  const exitText = await page.locator('#exit').textContent();
  const nativeOut = runNative(['--keys', nativeKeys]);
  assert.ok(exitText.length > 500, 'the exit screen has its art');
  assert.ok(nativeOut.endsWith(exitText), 'the exit screen matches the native one');
  // What the show writes is kept by the page, as the native program prints it.
  const output = (await state(page)).output;
  assert.ok(output.length > 0 && nativeOut.startsWith(output), 'the page keeps the show\'s output');
  assert.deepEqual(consoleLines, [], 'the console stays quiet');
  assert.deepEqual(errors, []);
  await page.close();
});

test('show frame 30 in the canvas is the native headless shot of frame 30', { timeout: 120000 }, async () => {
  const { page, errors } = await openPage('?freeze=30');
  await page.locator('#start').click();
  await waitFor(page, () => window.invtro.frozen);
  const shown = await shownPicture(page);
  const result = differences(shown, nativeShot({ frame: 30 }));
  assert.equal(result.compared, WIDTH * HEIGHT);
  assert.equal(result.differing, 0, 'pixels differing from the native frame');
  assert.deepEqual(errors, []);
  await page.close();
});

test('SETUP on the page: the text-mode setup takes keys, and local storage keeps the choices', { timeout: 120000 }, async () => {
  const { page, errors } = await openPage('?setup');
  await page.locator('#start').click();
  // The setup's text screen, before the title.
  await waitFor(page, () => window.invtro.width === 720);
  assert.equal((await state(page)).startUpTicks, 0);
  // Down to the mixing rate, one step up (32000 Hz), Enter.
  for (const key of ['ArrowDown', 'ArrowRight', 'Enter']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(100);
  }
  await waitFor(page, () => window.invtro.startUpTicks >= 1);
  const kept = await page.evaluate(() => localStorage.getItem('invtro.sound.conf'));
  assert.match(kept || '', /^mixing_rate = 32000$/m);

  // The next visit starts from them: the file is back before the kit reads it.
  await page.reload();
  await page.waitForFunction(() => window.invtro && window.invtro.ready);
  await page.locator('#start').click();
  await waitFor(page, () => window.invtro.width === 720);
  const restored = await page.evaluate(() =>
    Module.FS.readFile('/home/web_user/.config/invtro/sound.conf', { encoding: 'utf8' }));
  assert.equal(restored, kept);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a start key held until it repeats never reaches the show', { timeout: 120000 }, async () => {
  const { page, errors } = await openPage('?freeze=200');
  // Enter on the menu's first entry would open page 1.
  await page.keyboard.down('Enter');
  await waitFor(page, () => window.invtro.started);
  while ((await state(page)).frame < 120) {
    await page.keyboard.down('Enter');  // Playwright sends these as repeats
    await page.waitForTimeout(40);
  }
  await page.keyboard.up('Enter');
  await waitFor(page, () => window.invtro.frozen);
  const result = differences(await shownPicture(page), nativeShot({ frame: 200 }));
  assert.equal(result.differing, 0, 'pixels differing from the menu without keys');
  assert.deepEqual(errors, []);
  await page.close();
});

test('query options in any case', { timeout: 60000 }, async () => {
  const cases = [
    ['?music=OFF', ['OFF']],
    ['?Music=Off', ['OFF']],
    ['?SETUP', ['SETUP']],
    ['?music=on', []],
    ['?FREEZE=30', ['--freeze', '30']],
  ];
  const page = await browser.newPage();
  for (const [query, args] of cases) {
    await page.goto(site.url + query);
    assert.deepEqual(await page.evaluate(() => window.invtro.args), args, query);
  }
  await page.close();
});

test('fullscreen: a refusal is quiet, Esc is locked for the show, F leaves', { timeout: 60000 }, async () => {
  // In an iframe without allow="fullscreen" a double click must not throw.
  const host = await browser.newPage();
  const hostErrors = [];
  host.on('pageerror', (error) => hostErrors.push(error.message));
  await host.route(site.url + 'frame.html', (route) => route.fulfill({
    contentType: 'text/html', body: `<iframe src="${site.url}" width="640" height="480"></iframe>`,
  }));
  await host.goto(site.url + 'frame.html');
  const frame = host.frames().find((f) => f !== host.mainFrame());
  await frame.waitForFunction(() => window.invtro && window.invtro.ready);
  await frame.evaluate(() => {
    window.refusals = [];
    window.addEventListener('unhandledrejection', (e) => window.refusals.push(String(e.reason)));
    window.addEventListener('error', (e) => window.refusals.push(e.message));
  });
  await frame.locator('#start').click();
  await frame.locator('#screen').dblclick();
  await host.waitForTimeout(500);
  assert.deepEqual(await frame.evaluate(() => window.refusals), []);
  assert.deepEqual(hostErrors, []);
  await host.close();

  // Full screen, the page asks for Esc; F gives the screen back.
  const { page, errors } = await openPage('', {
    init: () => {
      window.locked = [];
      if (navigator.keyboard) navigator.keyboard.lock = async (keys) => { window.locked.push(keys); };
    },
  });
  await page.locator('#start').click();
  await page.locator('#screen').dblclick();
  await waitFor(page, () => document.fullscreenElement !== null, undefined, 10000);
  await waitFor(page, () => window.locked.length > 0, undefined, 10000);
  assert.deepEqual(await page.evaluate(() => window.locked), [['Escape']]);
  await page.keyboard.press('KeyF');
  await waitFor(page, () => document.fullscreenElement === null, undefined, 10000);
  assert.deepEqual(errors, []);
  await page.close();
});

test('loading counts bytes of the total, and each failure says what failed', { timeout: 120000 }, async () => {
  // Every text the overlay shows while loading.
  const watchOverlay = () => {
    window.overlayTexts = [];
    new MutationObserver(() => {
      const start = document.getElementById('start');
      if (start && start.textContent !== window.overlayTexts.at(-1)) window.overlayTexts.push(start.textContent);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  };
  const { page, errors } = await openPage('', { init: watchOverlay });
  const texts = await page.evaluate(() => window.overlayTexts);
  const total = ['invtro.js', 'invtro.wasm', 'invtro.data']
    .reduce((sum, name) => sum + fs.statSync(path.join(siteDir, name)).size, 0) / 1e6;
  const last = texts.filter((text) => /^Loading\.\.\. /.test(text)).at(-1);
  assert.equal(last, `Loading... ${total.toFixed(2)} of ${total.toFixed(2)} MB`, texts.join(' | '));
  assert.deepEqual(errors, []);
  await page.close();

  // Every way the start fails says on the page what failed and what to do.
  const reload = 'Reload the page; if it says the same again, the site\'s files on the server are ' +
    'damaged or from different builds: copy the whole built folder to the server again.';
  const network = 'Check the network connection and reload the page.';
  const file = (name) => fs.readFileSync(path.join(siteDir, name));
  const pcxBytes = fs.statSync(path.join(root, 'content/vesk!low.pcx')).size;
  // The module's "SCRM" sits at byte 44; the title picture comes first in invtro.data.
  const badModule = () => { const d = Buffer.from(file('invtro.data')); d.write('XXXX', pcxBytes + 44); return d; };
  const noHashes = () => { Object.defineProperty(window.crypto, 'subtle', { value: undefined }); };
  const failures = [
    { file: 'invtro.js', status: 404, message: `The show could not load invtro.js (HTTP 404 Not Found). ${reload}` },
    { file: 'invtro.wasm', status: 404, message: `The show could not load invtro.wasm (HTTP 404 Not Found). ${reload}` },
    { file: 'invtro.data', status: 404, message: `The show could not load invtro.data (HTTP 404 Not Found). ${reload}` },
    { file: 'invtro.data', status: 503, message: `The show could not load invtro.data (HTTP 503 Service Unavailable). ${network}` },
    { file: 'invtro.wasm', abort: true, message: `The show could not load invtro.wasm (network error). ${network}` },
    { init: () => { delete window.WebAssembly; }, message: 'This browser cannot run the show: it has no WebAssembly.' },
    // Broken deploys: the build's sizes and hashes name the file.
    { file: 'invtro.js', body: () => file('invtro.js').subarray(0, 100000),
      message: /^The show could not start: invtro\.js came damaged \(100000 bytes where the build made \d+\)\. Reload/ },
    { file: 'invtro.data', body: () => file('invtro.data').subarray(0, 5000),
      message: /^The show could not start: invtro\.data came damaged \(5000 bytes where the build made \d+\)/ },
    { file: 'invtro.data', body: badModule,
      message: `The show could not start: invtro.data came damaged (its bytes are not the ones the build made). ${reload}` },
    // Where the page has no sizes or cannot hash (plain http to another
    // machine), the same damage still shows, from the program itself.
    { file: 'invtro.js', body: () => file('invtro.js').subarray(0, 100000), sizes: false,
      message: /^The show could not start: invtro\.js failed \(.*SyntaxError.*\)\. Reload/ },
    { file: 'invtro.js', body: () => '', sizes: false,
      message: `The show could not start: invtro.js is not the whole program (cut short or empty). ${reload}` },
    { file: 'invtro.js', body: () => 'throw new Error("a broken deploy")', sizes: false,
      message: `The show could not start: invtro.js failed (Uncaught Error: a broken deploy). ${reload}` },
    { file: 'invtro.wasm', body: () => { const d = Buffer.from(file('invtro.wasm')); d.fill(0, 0, 8); return d; }, init: noHashes,
      message: /^The show could not start: .*WebAssembly.*\. Reload/ },
    { file: 'invtro.data', body: badModule, init: noHashes, start: true,
      message: `The show ended before it began: MIDAS Error: Invalid module file (invtro: WUXINV.S3M: no SCRM signature: not an S3M module). ${reload}` },
  ];
  for (const failure of failures) {
    const failing = await browser.newPage();
    if (failure.init) await failing.addInitScript(failure.init);
    // Without the build's sizes the page cannot tell a file cut short.
    if (failure.sizes === false) {
      await failing.route(site.url, async (route) => {
        const response = await route.fetch();
        const body = (await response.text()).replace(/var siteFiles = \{.*?\};/, 'var siteFiles = null;');
        await route.fulfill({ response, body });
      });
    }
    if (failure.file) {
      await failing.route(site.url + failure.file, (route) =>
        failure.abort ? route.abort() : route.fulfill({ status: failure.status || 200, body: failure.body ? failure.body() : '' }));
    }
    await failing.goto(site.url);
    if (failure.start) {
      await failing.waitForFunction(() => window.invtro.ready);
      await failing.keyboard.press('Space');
    }
    await failing.waitForFunction(() => window.invtro.failed !== null);
    const shown = await failing.locator('#start').textContent();
    if (failure.message instanceof RegExp) assert.match(shown, failure.message);
    else assert.equal(shown, failure.message);
    assert.equal(await failing.locator('#start').isVisible(), true, shown);
    // A click or key on a failed page starts nothing.
    if (!failure.start) {
      await failing.locator('#start').click();
      assert.equal(await failing.evaluate(() => window.invtro.started), false);
    }
    await failing.close();
  }

  // Without JavaScript the page says so instead of "Loading...".
  const context = await browser.newContext({ javaScriptEnabled: false });
  const bare = await context.newPage();
  await bare.goto(site.url);
  assert.equal(await bare.locator('#start').textContent(),
    'The invitation is a show that runs in the browser: it needs JavaScript.');
  assert.equal(await bare.locator('#start').isVisible(), true);
  await context.close();
});

// The menu's entries and the nine pages' lines as the show's sources hold them.
function menuTitles() {
  return fs.readFileSync(path.join(root, 'content/menu.txt'), 'utf8').split(/\r?\n/)
    .filter((line) => line);
}
function pageLines(pageNumber) {
  const lines = fs.readFileSync(path.join(root, 'content/pages.txt'), 'utf8').split(/\r?\n/);
  return lines.slice(15 * (pageNumber - 1), 15 * pageNumber).map((line) => line.trim()).filter((line) => line);
}

test('words for everyone: the live region follows the menu and the pages; M mutes', { timeout: 120000 }, async () => {
  const { page, errors } = await openPage();
  assert.equal(await page.locator('#screen').getAttribute('role'), 'img');
  assert.ok((await page.locator('#screen').getAttribute('aria-label')).includes(invitationTitle));
  assert.equal(await page.locator('#words').getAttribute('aria-live'), 'polite');
  assert.match(await page.locator('#help').textContent(), /Enter[\s\S]*Backspace\/Esc[\s\S]*F full screen[\s\S]*M mute/);
  await page.keyboard.press('Space');
  await waitFor(page, () => window.invtro.words !== '', undefined, 60000);
  const shown = () => page.locator('#words p').allTextContents();
  const menu = (selected) => ['MAIN MENU', ...menuTitles().map((t, i) => (i + 1 === selected ? `${t} (selected)` : t))];
  assert.deepEqual(await shown(), menu(1));
  await pressAndWait(page, 'ArrowDown', 40);
  await pressAndWait(page, 'ArrowDown', 40);
  assert.deepEqual(await shown(), menu(3));
  await page.keyboard.press('Enter');
  const third = pageLines(3);
  await waitFor(page, (first) => window.invtro.words.startsWith(first), third[0], 30000);
  assert.deepEqual(await shown(), third);
  await page.keyboard.press('Backspace');
  await waitFor(page, () => window.invtro.words.startsWith('MAIN MENU'), undefined, 30000);
  assert.deepEqual(await shown(), menu(3));

  // M and the button, both ways.
  assert.equal((await state(page)).volume, 1);
  await page.keyboard.press('KeyM');
  assert.deepEqual([(await state(page)).volume, await page.locator('#mute').getAttribute('aria-pressed')], [0, 'true']);
  await page.locator('#mute').click();
  assert.deepEqual([(await state(page)).volume, await page.locator('#mute').getAttribute('aria-pressed')], [1, 'false']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a phone: taps reach page 3 and back, a swipe moves the bar', { timeout: 120000 }, async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(site.url);
  await page.waitForFunction(() => window.invtro.ready);
  assert.equal(await page.locator('#start').textContent(), 'Tap to start');
  await page.locator('#start').tap();

  // Upright: the 4:3 picture at the top, full width; the controls under it, thumb-sized.
  const picture = await page.locator('#screen').boundingBox();
  assert.deepEqual([picture.x, picture.y, picture.width], [0, 0, 390]);
  assert.ok(Math.abs(picture.height - 292.5) < 1, `4:3 (${picture.height})`);
  // A canvas pixel for each of the phone's.
  assert.deepEqual(await page.evaluate(() => [window.invtro.screenWidth, window.invtro.screenHeight]), [390 * 3, Math.round((390 * 3 * 3) / 4)]);
  for (const name of ['Up', 'Down', 'Enter', 'Back', 'Mute', 'Full screen']) {
    const box = await page.getByRole('button', { name, exact: true }).boundingBox();
    assert.ok(box.width >= 48 && box.height >= 48, `${name} is thumb-sized (${box.width}x${box.height})`);
    assert.ok(box.y >= picture.y + picture.height, `${name} is under the picture`);
  }
  // Mute and full screen, both ways, by touch.
  const mute = page.getByRole('button', { name: 'Mute', exact: true });
  await mute.tap();
  assert.deepEqual([(await state(page)).muted, await mute.getAttribute('aria-pressed')], [true, 'true']);
  await mute.tap();
  assert.deepEqual([(await state(page)).muted, await mute.getAttribute('aria-pressed')], [false, 'false']);
  await page.getByRole('button', { name: 'Full screen', exact: true }).tap();
  await waitFor(page, () => document.fullscreenElement !== null, undefined, 10000);
  await page.getByRole('button', { name: 'Full screen', exact: true }).tap();
  await waitFor(page, () => document.fullscreenElement === null, undefined, 10000);

  await waitFor(page, () => window.invtro.words.startsWith('MAIN MENU'), undefined, 60000);
  const selected = async () => (await page.locator('#words p').allTextContents()).find((l) => l.endsWith('(selected)'));
  const tapAndWait = async (name, frames) => {
    const { frame } = await state(page);
    await page.getByRole('button', { name, exact: true }).tap();
    await waitFor(page, (until) => window.invtro.frame >= until, frame + frames);
  };
  await tapAndWait('Down', 40);
  await tapAndWait('Down', 40);
  assert.equal(await selected(), `${menuTitles()[2]} (selected)`);
  await page.getByRole('button', { name: 'Enter', exact: true }).tap();
  const third = pageLines(3);
  await waitFor(page, (first) => window.invtro.words.startsWith(first), third[0], 30000);
  assert.deepEqual(await page.locator('#words p').allTextContents(), third);
  await page.getByRole('button', { name: 'Back', exact: true }).tap();
  await waitFor(page, () => window.invtro.words.startsWith('MAIN MENU'), undefined, 30000);
  assert.equal(await selected(), `${menuTitles()[2]} (selected)`);

  // A swipe up on the picture is Up; down is Down.
  const cdp = await context.newCDPSession(page);
  const swipe = async (fromY, toY) => {
    const { frame } = await state(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 200, y: fromY }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 200, y: (fromY + toY) / 2 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 200, y: toY }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitFor(page, (until) => window.invtro.frame >= until, frame + 40);
  };
  await swipe(250, 50);
  assert.equal(await selected(), `${menuTitles()[1]} (selected)`);
  await swipe(50, 250);
  await swipe(50, 250);
  assert.equal(await selected(), `${menuTitles()[3]} (selected)`);

  // Down to EXIT, Enter: the show ends.
  for (let n = 4; n < 10; n++) await tapAndWait('Down', 40);
  assert.equal(await selected(), `${menuTitles()[9]} (selected)`);
  await page.getByRole('button', { name: 'Enter', exact: true }).tap();
  await waitFor(page, () => window.invtro.ended, undefined, 30000);
  assert.equal(await page.locator('#exit').textContent().then((t) => t.length > 500), true, 'the exit screen');
  const exitBox = await page.locator('#screen').boundingBox();
  assert.ok(exitBox.x >= 0 && exitBox.width <= 390, 'the exit screen fits the phone');
  // Its cells are 5 pixels wide on the canvas: the text is there to read as
  // text too, in a readable size, and the canvas may be pinched to zoom.
  const text = await page.locator('#exit').evaluate((el) => {
    const style = getComputedStyle(el);
    const box = el.getBoundingClientRect();
    return { size: parseFloat(style.fontSize), left: box.left, right: box.right, height: box.height };
  });
  assert.ok(text.size >= 12 && text.height > 200, `the exit text as text (${JSON.stringify(text)})`);
  assert.ok(text.left >= 0 && text.right <= 390, 'it scrolls inside the phone\'s width');
  assert.equal(await page.locator('#screen').evaluate((el) => getComputedStyle(el).touchAction), 'auto');

  assert.deepEqual(errors, []);
  await context.close();
});

test('a phone held sideways: the controls beside the picture', { timeout: 60000 }, async () => {
  const context = await browser.newContext({
    viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3,
  });
  const page = await context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => window.invtro.ready);
  await page.locator('#start').tap();
  const wide = await page.locator('#screen').boundingBox();
  const up = await page.getByRole('button', { name: 'Up', exact: true }).boundingBox();
  assert.ok(up.x >= wide.x + wide.width, 'the controls are beside the picture');
  assert.ok(wide.height <= 390 && wide.x + wide.width <= 844, 'the picture fits');
  await context.close();
});

test('a shared link: title, description and the title picture as its preview', { timeout: 60000 }, async () => {
  const page = await browser.newPage();
  await page.goto(site.url);
  const meta = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('meta[property], meta[name]')]
    .map((m) => [m.getAttribute('property') || m.getAttribute('name'), m.getAttribute('content')])));
  assert.equal(await page.title(), invitationTitle);
  assert.equal(meta['og:title'], invitationTitle);
  assert.equal(meta['og:see_also'], facts.web);
  for (const name of ['description', 'og:description']) assert.ok(meta[name].includes(facts.place), name);
  // The preview is the title picture the show holds still, at 4:3.
  const preview = decodePng(fs.readFileSync(path.join(siteDir, meta['og:image'])));
  assert.deepEqual([preview.width, preview.height], [Number(meta['og:image:width']), Number(meta['og:image:height'])]);
  assert.equal(preview.width * 3, preview.height * 4);
  const rgb = new Uint8Array(WIDTH * HEIGHT * 3);
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      const from = (Math.floor(((y + 0.5) * preview.height) / HEIGHT) * preview.width +
        Math.floor(((x + 0.5) * preview.width) / WIDTH)) * preview.channels;
      const colour = preview.palette ? preview.palette[preview.pixels[from]] : preview.pixels.subarray(from, from + 3);
      rgb.set(colour, (y * WIDTH + x) * 3);
    }
  }
  assert.equal(differences(rgb, nativeShot({ tick: 400 })).differing, 0, 'preview pixels against the title');
  await page.close();
});

test('a gamepad: the d-pad and the stick move the bar, A opens, B goes back, hot-plugged', { timeout: 120000 }, async () => {
  // A scripted pad in the standard mapping: window.pad = { buttons: [indices held], y }.
  const { page, errors } = await openPage('', {
    init: () => {
      window.pad = null;
      window.keyLog = [];
      for (const type of ['keydown', 'keyup']) addEventListener(type, (e) => window.keyLog.push(`${type} ${e.code}`));
      navigator.getGamepads = () => {
        if (!window.pad) return [null];
        const buttons = Array.from({ length: 17 }, (_, i) => ({ pressed: window.pad.buttons.includes(i), value: 0 }));
        return [{ index: 0, connected: true, mapping: 'standard', buttons, axes: [0, window.pad.y || 0, 0, 0] }];
      };
    },
  });
  await page.keyboard.press('Space');
  await waitFor(page, () => window.invtro.words.startsWith('MAIN MENU'), undefined, 60000);
  const selected = async () => (await page.locator('#words p').allTextContents()).find((l) => l.endsWith('(selected)'));
  // The page polls the pad once an animation frame; a busy machine may run
  // several show frames in one, so each change is held over two of them.
  const twoAnimationFrames = () => page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const hold = async (pad, frames = 40) => {
    const { frame } = await state(page);
    await page.evaluate((p) => { window.pad = p; }, pad);
    await twoAnimationFrames();
    await waitFor(page, (until) => window.invtro.frame >= until, frame + 4);
    await page.evaluate(() => { window.pad.buttons = []; window.pad.y = 0; });
    await twoAnimationFrames();
    await waitFor(page, (until) => window.invtro.frame >= until, frame + frames);
  };
  await hold({ buttons: [13] });          // plugged in with Down held
  await hold({ buttons: [], y: 0.9 });    // the stick down
  assert.equal(await selected(), `${menuTitles()[2]} (selected)`);
  await hold({ buttons: [], y: -0.9 });   // the stick up
  assert.equal(await selected(), `${menuTitles()[1]} (selected)`);
  await hold({ buttons: [0] });           // A
  const second = pageLines(2);
  await waitFor(page, (first) => window.invtro.words.startsWith(first), second[0], 30000);
  assert.deepEqual(await page.locator('#words p').allTextContents(), second);
  await hold({ buttons: [1] });           // B
  await waitFor(page, () => window.invtro.words.startsWith('MAIN MENU'), undefined, 30000);
  await hold({ buttons: [9] }, 80);       // Start: Esc on the menu selects EXIT, far down
  assert.equal(await selected(), `${menuTitles()[9]} (selected)`);
  // Unplugged with Up held: Up is let go.
  await page.evaluate(() => { window.keyLog = []; window.pad = { buttons: [12] }; });
  await page.waitForTimeout(50);
  await page.evaluate(() => { window.pad = null; });
  const { frame } = await state(page);
  await waitFor(page, (until) => window.invtro.frame >= until, frame + 40);
  assert.equal(await selected(), `${menuTitles()[8]} (selected)`);
  assert.deepEqual(await page.evaluate(() => window.keyLog), ['keydown ArrowUp', 'keyup ArrowUp']);
  assert.deepEqual(errors, []);
  await page.close();
});

// Each painter the page has, and the one it chooses itself (here, without a
// GPU: the one for software rendering).
const painters = ['webgl', 'cpusharp', 'prescale', 'twostep', null];
for (const painter of painters) test(`sharp pixels, ${painter || 'the page\'s choice'}: every row and column as high and wide as the next, none blurred, at two sizes`, { timeout: 120000 }, async (t) => {
  const { page, errors } = await openPage(painter ? `?freeze=30&paint=${painter}` : '?freeze=30');
  const chosen = await page.evaluate(() => window.invtro.painter);
  if (painter === 'webgl' && chosen !== 'webgl') {
    t.skip('this browser has no WebGL 2');
    await page.close();
    return;
  }
  assert.ok(painter ? chosen === painter : ['webgl', 'cpusharp'].includes(chosen), chosen);
  await page.locator('#start').click();
  await waitFor(page, () => window.invtro.frozen);
  // Stripes a pixel wide through the page's own path: rows on the left half,
  // columns on the right.
  await page.evaluate(([w, h]) => {
    const data = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const on = x < w / 2 ? y % 2 === 0 : x % 2 === 0;
        data.fill(on ? 255 : 0, 4 * (y * w + x), 4 * (y * w + x) + 3);
        data[4 * (y * w + x) + 3] = 255;
      }
    }
    Module.invtroPage.present(new ImageData(data, w, h), [{ x: 0, y: 0, width: w, height: h }],
      window.invtro.startUpTicks, window.invtro.frame, window.invtro.tick, performance.now());
  }, [WIDTH, HEIGHT]);
  // Along a line across the stripes: how much of each lit stripe's light
  // falls from the middle of the dark stripe before it to the middle of the
  // one after (its size in screen pixels), and whether its middle is pure.
  const stripes = (light, count) => {
    const size = light.length / count;
    const out = [];
    for (let n = 2; n < count - 2; n += 2) {
      let sum = 0;
      for (let i = Math.ceil((n - 0.5) * size); i < (n + 1.5) * size; i++) sum += light[i];
      const middle = light[Math.floor((n + 0.5) * size)];
      out.push({ n, size: sum, middle });
    }
    return { size, out };
  };
  for (const viewport of [{ width: 1280, height: 720 }, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(viewport);
    await page.waitForTimeout(200);
    const shot = decodePng(await page.locator('#screen').screenshot());
    const at = (x, y) => shot.pixels[(y * shot.width + x) * shot.channels] / 255;
    const column = Array.from({ length: shot.height }, (_, y) => at(Math.floor(shot.width / 4), y));
    const row = Array.from({ length: shot.width }, (_, x) => at(x, Math.floor(shot.height / 2))).slice(shot.width / 2);
    for (const [what, line, count] of [['row', column, HEIGHT], ['column', row, WIDTH / 2]]) {
      const { size, out } = stripes(line, count);
      for (const stripe of out) {
        assert.ok(Math.abs(stripe.size - size) < 0.25,
          `${viewport.width}x${viewport.height}: ${what} ${stripe.n} is ${stripe.size.toFixed(2)} pixels, not ${size.toFixed(2)}`);
        assert.ok(stripe.middle > 0.99, `${viewport.width}x${viewport.height}: ${what} ${stripe.n} is blurred`);
      }
    }
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// A tap of the test's own on the sound's node: the longest run of output
// frames since it was last read that were silent on both sides, or (as a
// ScriptProcessor plays when its page is late) the same as a block before.
async function tapSound(page) {
  await page.evaluate(async () => {
    const code = `registerProcessor('silence-tap', class extends AudioWorkletProcessor {
      constructor() {
        super();
        this.silent = 0;
        this.again = 0;
        this.longest = 0;
        this.past = new Float32Array(2 * 8192);
        this.frames = 0;
        this.port.onmessage = () => { this.port.postMessage(this.longest); this.longest = 0; };
      }
      process(inputs) {
        const [left, right] = inputs[0].length ? inputs[0] : [new Float32Array(128), new Float32Array(128)];
        for (let i = 0; i < left.length; i++, this.frames++) {
          const [l, r] = [left[i], right[i]];
          this.silent = l === 0 && r === 0 ? this.silent + 1 : 0;
          const seen = [1024, 2048, 4096].some((back) => this.frames >= back && l !== 0 &&
            this.past[2 * ((this.frames - back) & 8191)] === l && this.past[2 * ((this.frames - back) & 8191) + 1] === r);
          this.again = seen ? this.again + 1 : 0;
          this.longest = Math.max(this.longest, this.silent, this.again);
          this.past[2 * (this.frames & 8191)] = l;
          this.past[2 * (this.frames & 8191) + 1] = r;
        }
        return true;
      }
    });`;
    const sdl = window.Module.SDL2;
    const context = window.invtroSound ? window.invtroSound.context : sdl.audioContext;
    const source = window.invtroSound ? window.invtroSound.node : sdl.audio.scriptProcessorNode;
    await context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    const tap = new AudioWorkletNode(context, 'silence-tap');
    const quiet = context.createGain();
    quiet.gain.value = 0;
    source.connect(tap);
    tap.connect(quiet);
    quiet.connect(context.destination);
    window.longestSilenceMs = () => new Promise((resolve) => {
      tap.port.onmessage = (event) => resolve((1000 * event.data) / context.sampleRate);
      tap.port.postMessage('read');
    });
  });
  return () => page.evaluate(() => window.longestSilenceMs());
}

test('sound off the page\'s thread: a 120 ms task leaves no gap; without AudioWorklet SDL\'s ScriptProcessor plays', { timeout: 120000 }, async (t) => {
  const { page, errors, consoleLines } = await openPage();
  await page.keyboard.press('Space');
  await waitFor(page, () => window.invtro.frame >= 30, undefined, 60000);
  const longestSilence = await tapSound(page);
  await page.waitForTimeout(600);
  const quietest = await longestSilence();  // the music's own, without a busy page
  const before = await state(page);
  await page.evaluate(() => {
    const until = performance.now() + 120;
    while (performance.now() < until) { /* the page is busy */ }
  });
  await page.waitForTimeout(600);
  const busy = await longestSilence();
  const after = await state(page);
  t.diagnostic(`longest silence or repeat ${quietest.toFixed(1)} ms at rest, ${busy.toFixed(1)} ms with the task; ` +
    `worklet gaps ${before.sound.gaps} -> ${after.sound.gaps}`);
  assert.equal(after.sound.path, 'worklet');
  assert.ok(after.sound.played > before.sound.played, 'the worklet plays on');
  assert.equal(after.sound.gaps, before.sound.gaps, 'the worklet ran dry');
  assert.ok(busy <= Math.max(quietest, 3), `a gap of ${busy.toFixed(1)} ms under the task`);
  assert.deepEqual(consoleLines, []);
  assert.deepEqual(errors, []);
  await page.close();

  // No AudioWorklet: the music still plays, through SDL's ScriptProcessor.
  const old = await openPage('', { init: () => { delete window.AudioWorkletNode; } });
  await old.page.keyboard.press('Space');
  await waitFor(old.page, () => window.invtro.frame >= 30, undefined, 60000);
  const fallback = await old.page.evaluate(() => {
    const block = Module.SDL2.audio.currentOutputBuffer;
    let peak = 0;
    for (let c = 0; c < block.numberOfChannels; c++) {
      for (const v of block.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
    }
    return { path: window.invtro.sound && window.invtro.sound.path, peak, volume: window.invtro.volume };
  });
  assert.deepEqual([fallback.path, fallback.volume], ['script-processor', 1]);
  assert.ok(fallback.peak > 0.01, `the music is silent (peak ${fallback.peak})`);
  assert.deepEqual(old.errors, []);
  await old.page.close();
});

// Text (each line box of it) that lies over a control it is not part of.
// The text for screen readers only (in a clipping box of a pixel) is left out.
function textOverControls(page) {
  return page.evaluate(() => {
    // Inside a box of a pixel that clips (the screen readers' text)?
    const clipped = (el) => {
      for (let at = el; at; at = at.parentElement) {
        const box = at.getBoundingClientRect();
        if (box.width <= 1 && box.height <= 1 && getComputedStyle(at).overflow === 'hidden') return true;
      }
      return false;
    };
    const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden' && !clipped(el);
    const controls = [...document.querySelectorAll('button, a')].filter(shown)
      .map((el) => ({ el, box: el.getBoundingClientRect() }));
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const owner = node.parentElement;
      if (!node.textContent.trim() || !shown(owner) || owner.closest('script, style')) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const line of range.getClientRects()) {
        for (const { el, box } of controls) {
          if (el.contains(owner)) continue;
          const w = Math.min(line.right, box.right) - Math.max(line.left, box.left);
          const h = Math.min(line.bottom, box.bottom) - Math.max(line.top, box.top);
          if (w > 0.5 && h > 0.5) found.push(`"${node.textContent.trim().slice(0, 40)}" over ${el.getAttribute('aria-label') || el.textContent.trim()}`);
        }
      }
    }
    return found;
  });
}

test('a phone on a slow network: the poster and the party\'s name at once, the program compressed, no text over a control', { timeout: 180000 }, async (t) => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // About a 3G phone's: 1.6 Mbit/s down, 150 ms there and back.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
  });
  const opened = Date.now();
  await page.goto(site.url, { waitUntil: 'commit' });
  await waitFor(page, () => {
    const poster = document.getElementById('poster');
    return poster && poster.complete && poster.naturalWidth === 320;
  }, undefined, 20000);
  const posterMs = Date.now() - opened;
  const early = await page.evaluate(() => ({ ready: window.invtro.ready, loading: document.getElementById('start').textContent }));
  assert.equal(early.ready, false, 'the program had loaded before the poster');
  assert.match(early.loading, /^Loading/);
  assert.equal(await page.locator('#poster').isVisible(), true);
  assert.equal(await page.getByRole('heading', { name: 'LUMENFALL 2027' }).isVisible(), true);
  assert.match(await page.locator('#caption').textContent(), /20 to Sunday 22 August 2027[\s\S]*Lanternvale/);
  assert.equal(await page.getByRole('link', { name: 'www.lumenfall.invalid' }).isVisible(), true);
  assert.deepEqual(await textOverControls(page), [], 'while loading');

  await waitFor(page, () => window.invtro.ready, undefined, 120000);
  t.diagnostic(`poster after ${posterMs} ms, the program after ${Date.now() - opened} ms`);
  assert.deepEqual(await textOverControls(page), [], 'ready to start');
  // The program came compressed, as the browser asked (brotli or gzip).
  for (const name of ['invtro.js', 'invtro.wasm', 'invtro.data']) {
    assert.ok(site.served.includes(`${name} br`) || site.served.includes(`${name} gzip`), `${name} was sent as it is`);
  }
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.locator('#stage').tap();
  await waitFor(page, () => window.invtro.words.startsWith('MAIN MENU'), undefined, 60000);
  assert.equal(await page.locator('#poster').isVisible(), false, 'the show replaces the poster');
  assert.deepEqual(await textOverControls(page), [], 'the show with its controls');
  for (const viewport of [{ width: 844, height: 390 }, { width: 360, height: 640 }]) {
    await page.setViewportSize(viewport);
    assert.deepEqual(await textOverControls(page), [], `${viewport.width}x${viewport.height}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the layouts without touch: no text over a control, before and after the start', { timeout: 120000 }, async () => {
  const { page, errors } = await openPage();
  for (const viewport of [{ width: 1280, height: 720 }, { width: 390, height: 844 }, { width: 800, height: 600 }]) {
    await page.setViewportSize(viewport);
    assert.deepEqual(await textOverControls(page), [], `${viewport.width}x${viewport.height} before`);
  }
  await page.keyboard.press('Space');
  await waitFor(page, () => window.invtro.firstTitleMs !== null);
  for (const viewport of [{ width: 1280, height: 720 }, { width: 390, height: 844 }, { width: 800, height: 600 }]) {
    await page.setViewportSize(viewport);
    assert.deepEqual(await textOverControls(page), [], `${viewport.width}x${viewport.height} after`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('a second visit without a network: the service worker serves the site; the manifest\'s icons are there', { timeout: 120000 }, async () => {
  const own = await serve(siteDir);
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(own.url);
  await page.waitForFunction(() => window.invtro.ready);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const kept = await page.evaluate(async () => {
    const cache = await caches.open((await caches.keys())[0]);
    return (await cache.keys()).map((request) => new URL(request.url).pathname);
  });
  for (const name of ['/', '/index.html', '/invtro.js', '/invtro.wasm', '/invtro.data', '/poster.png', '/manifest.webmanifest']) {
    assert.ok(kept.includes(name), `${name} is not kept: ${kept.join(' ')}`);
  }
  await own.close();

  await page.goto(own.url + '?music=off');
  await page.waitForFunction(() => window.invtro.ready);
  assert.equal(await page.evaluate(() => fetch('not-kept.txt').then(() => 'fetched', () => 'offline')), 'offline');
  await page.keyboard.press('Space');
  await waitFor(page, () => window.invtro.startUpTicks >= 300);
  const title = await shownPicture(page);
  assert.equal(differences(title, nativeShot({ tick: 400 })).differing, 0, 'the title, offline');
  // What a phone needs to put it on its home screen.
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const body = await (await fetch(link.href)).json();
    const icons = await Promise.all(body.icons.map(async (icon) => {
      const image = new Image();
      image.src = new URL(icon.src, link.href).href;
      await image.decode();
      return `${icon.sizes} ${image.naturalWidth}x${image.naturalHeight}`;
    }));
    return { name: body.name, display: body.display, start: body.start_url, icons };
  });
  assert.deepEqual(manifest, {
    name: 'LUMENFALL 2027 invitation', display: 'fullscreen', start: './',
    icons: ['192x192 192x192', '512x512 512x512'],
  });
  assert.deepEqual(errors, []);
  await context.close();
});

test('each show frame is painted once, in the animation frame that shows it', { timeout: 120000 }, async (t) => {
  const { page, errors } = await openPage('', {
    init: () => {
      window.frameTimes = [];
      const note = (time) => { window.frameTimes.push(time); requestAnimationFrame(note); };
      requestAnimationFrame(note);
    },
  });
  await page.keyboard.press('Space');
  await waitFor(page, () => window.invtro.frame >= 120, undefined, 60000);
  await page.evaluate(() => { window.invtro.presented = []; window.frameTimes = []; });
  await page.waitForTimeout(2000);
  const { presented, frameTimes } = await page.evaluate(() => ({ presented: window.invtro.presented, frameTimes: window.frameTimes }));
  const times = presented.map(([time]) => time);
  const ticks = presented.map(([, tick]) => tick);
  const rate = (1000 * (frameTimes.length - 1)) / (frameTimes.at(-1) - frameTimes[0]);
  t.diagnostic(`${presented.length} pictures in ${frameTimes.length} animation frames (${rate.toFixed(1)} a second)`);
  assert.ok(presented.length > 60, `${presented.length} pictures`);
  for (let i = 1; i < presented.length; i++) {
    assert.ok(times[i] > times[i - 1], `two pictures in the frame at ${times[i]}`);
    assert.ok(ticks[i] > ticks[i - 1], `tick ${ticks[i]} painted again`);
  }
  // Slower than the show's 70 a second, every frame gets a new picture.
  if (rate < 69) {
    const missed = frameTimes.filter((time) => time >= times[0] && time <= times.at(-1) && !times.includes(time));
    assert.deepEqual(missed, [], 'frames without a new picture');
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('opened from a file, the page says it must come from a web server', { timeout: 60000 }, async () => {
  const page = await browser.newPage();
  await page.goto('file://' + path.join(siteDir, 'index.html'));
  await page.waitForFunction(() => window.invtro.failed !== null);
  const message = await page.locator('#start').textContent();
  assert.match(message, /opened as a file.*web server.*python3 -m http\.server.*http:\/\/localhost:8000\//);
  assert.equal(await page.locator('#start').isVisible(), true);
  assert.equal(await page.locator('#poster').isVisible(), true);
  await page.close();
});
