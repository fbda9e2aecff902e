// The page in a real browser (Debian's chromium, driven by playwright-core):
// every effect's digest equal to kr32's on the same picture and options, in
// both builds; a transition's frames; bad input told on the page with
// nothing else changed; screenshots at a desktop's and a phone's width.
//   KR32_SITE      the page's folder (default build/web/site)
//   KR32_BINARY    kr32 (default build/release/bin/kr32)
//   KR32_PYTHONPATH the Python package's folder (default: python/ beside kr32's bin/)
//   CHROMIUM       the browser (default: chromium on the PATH)
import { execFile, execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import omggif from 'omggif';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = path.resolve(process.env.KR32_SITE || path.join(root, 'build/web/site'));
const kr32 = path.resolve(process.env.KR32_BINARY || path.join(root, 'build/release/bin/kr32'));
const pythonPath = path.resolve(process.env.KR32_PYTHONPATH || path.join(path.dirname(kr32), '..', 'python'));
const samples = path.join(root, 'web/samples');
const browserPath = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const shots = path.join(root, 'build/web/screenshots');
const run = promisify(execFile);
// The effects that read a second picture (the fills only in mode 3), as
// the module's catalogue says.
const takesSecond = new Set();

// ---- kr32's digests ------------------------------------------------------------

async function kr32Digest(effect, { options = {}, seed, rect, second = 'cup', sample = 'small' } = {}) {
  const args = ['apply', effect];
  for (const [name, value] of Object.entries(options)) args.push(`--${name}`, String(value));
  if (seed !== undefined) args.push('--seed', String(seed));
  if (rect) args.push('--rect', rect.join(','));
  if (takesSecond.has(effect)) args.push('--with', path.join(samples, `${second}.png`));
  args.push('--digest', path.join(samples, `${sample}.png`));
  const { stdout } = await run(kr32, args);
  return stdout.split(' ')[0];
}

// ---- Servers and the browser ---------------------------------------------------

function serve(plain) {
  return new Promise((resolve, reject) => {
    const args = [path.join(root, 'web/serve.py'), site, '--port', '0', ...(plain ? ['--plain'] : [])];
    const server = spawn('/usr/bin/python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', (chunk) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(chunk));
      if (m) resolve({ server, url: `http://127.0.0.1:${m[1]}/` });
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
}

let browser;
const servers = {};
const catalogue = [];

before(async () => {
  // Playwright starts the browser without its sandbox, as root or not.
  browser = await chromium.launch({
    executablePath: browserPath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  servers.threads = await serve(false);
  servers.simd = await serve(true);
  mkdirSync(shots, { recursive: true });
});

after(async () => {
  await browser?.close();
  for (const s of Object.values(servers)) s.server.kill();
});

async function openPage(build, hash, viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage({ viewport });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(`${servers[build].url}#${hash}`);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Done', null, { timeout: 30000 });
  page.problems = problems;
  return page;
}

// Sets the page's address and waits for the digest of its run.
async function digestFor(page, hash) {
  // An address the page already shows changes nothing: its digest stands.
  await page.evaluate((h) => {
    if (location.hash.slice(1) === h) return;
    document.getElementById('digest').textContent = '';
    location.hash = h;
  }, hash);
  await page.waitForFunction(() => {
    const status = document.getElementById('status').textContent;
    return document.getElementById('digest').textContent !== '' || status === 'Failed';
  }, null, { timeout: 30000 });
  const message = await page.textContent('#message');
  return { digest: await page.textContent('#digest'), message };
}

function address(effect, { options = {}, seed, rect, sample = 'small', second } = {}) {
  const s = new URLSearchParams({ effect });
  for (const [name, value] of Object.entries(options)) s.set(name, String(value));
  if (seed !== undefined) s.set('seed', String(seed));
  if (rect) s.set('rect', rect.join(','));
  if (second) s.set('second', second);
  s.set('sample', sample);
  return s.toString();
}

// ---- The same pixels as kr32 -------------------------------------------------

// Options, rectangles, second pictures and seeds beyond the defaults.
const chosen = [
  ['KR2RotBmp', { options: { Angle: 33, Num: 1 } }],
  ['KR2RotFrame', { options: { Angle: 200 } }],
  ['KR2Diffuse', { options: { Num: 7 }, seed: 3 }],
  ['KR2Papers', { seed: 12345 }],
  ['KR2Laser', { seed: 4294967295 }],
  ['KR2Blur', { options: { Num: 7 }, rect: [3, 4, 20, 12] }],
  ['KR2Invert', { rect: [0, 0, 10, 10] }],
  ['KR2GreyScale', { options: { Num: 3 }, rect: [40, 20, 8, 12] }],
  ['KR2Emboss', { options: { Color: '#102030' } }],
  ['KR2SpotLight', { options: { PtX: 10, Pty: 5, Num: 30, Color: '#ff8000' } }],
  ['KR2Zoom', { options: { wNum: 1.5 } }],
  ['KR2Stretch', { options: { wNum: 0.3, hNum: 2 } }],
  ['KR2Gradient', { options: { Color1: '#00ff00', Color2: '#0000ff', Num: 2 } }],
  ['KR2Blend', { options: { Num: 30 }, second: 'cat' }],
  ['KR2Mix', { options: { Num: 70 } }],
  ['KR2TileBmp', { second: 'cat' }],
  ['KR2Texture', {}],
  ['KR2FillColor', { options: { Num: 3 } }],
  ['KR2Wipe', { options: { Num: 4 } }],
  ['KR2Flip', { options: { Num: 3 } }],
];

for (const build of ['simd', 'threads']) {
  describe(`the ${build} build`, () => {
    let page;
    before(async () => {
      page = await openPage(build, address('KR2Invert'));
      if (!catalogue.length) {
        catalogue.push(...await page.evaluate(() => Array.from(document.querySelectorAll('#effect option'), (o) => o.value)));
        // The catalogue as the module hands it over.
        const effects = await page.evaluate(() => new Promise((resolve) => {
          const w = new Worker('worker.js');
          w.onmessage = (e) => { w.terminate(); resolve(e.data.catalogue); };
          w.postMessage({ type: 'start', threads: false });
        }));
        for (const e of effects) if (e.second) takesSecond.add(e.name);
        assert.equal(takesSecond.size, 6);
      }
    });
    after(async () => {
      assert.deepEqual(page.problems, []);
      await page.close();
    });

    test('it is the build the page was served for', async () => {
      const shown = await page.textContent('#build');
      assert.equal(shown.startsWith('SIMD128 with threads'), build === 'threads', shown);
    });

    if (build === 'threads') {
      test('every effect runs on a picture large enough for the library\'s threads', async () => {
        // 1024 x 1024: bands on the page's threads, and blocks of 4 MiB that
        // a band's thread allocates (nothing may wait for the page's worker).
        const text = await page.evaluate(() => new Promise((resolve) => {
          const w = new Worker('worker.js');
          w.onmessage = (e) => {
            if (e.data.type === 'ready') w.postMessage({ type: 'time', size: 1024, rounds: 1, threads: 4 });
            if (e.data.type === 'timed') { w.terminate(); resolve(e.data.text); }
          };
          w.postMessage({ type: 'start', threads: true });
          setTimeout(() => resolve('no answer in 60 s'), 60000);
        }));
        const lines = text.trim().split('\n');
        assert.equal(lines.length, 53, text);
        for (const line of lines) assert.match(line, /^KR2\w+ \d+\.\d+$/);
      });
    }

    test('every effect at its defaults gives kr32\'s digest', async () => {
      assert.equal(catalogue.length, 53);
      const expected = await Promise.all(catalogue.map((e) => kr32Digest(e)));
      for (const [i, effect] of catalogue.entries()) {
        const got = await digestFor(page, address(effect));
        assert.equal(got.digest, expected[i], `${effect}: ${got.message}`);
      }
    });

    test('options, rectangles, second pictures and seeds give kr32\'s digests', async () => {
      for (const [effect, settings] of chosen) {
        const expected = await kr32Digest(effect, settings);
        const got = await digestFor(page, address(effect, settings));
        assert.equal(got.digest, expected, `${effect} ${JSON.stringify(settings)}: ${got.message}`);
      }
    });
  });
}

describe('the page\'s own controls', () => {
  let page;
  before(async () => { page = await openPage('threads', address('KR2Invert')); });
  after(async () => { assert.deepEqual(page.problems, []); await page.close(); });

  test('an effect chosen in the list, an option typed, a rectangle and a seed given', async () => {
    await page.fill('#search', 'blur');
    await page.selectOption('#effect', 'KR2Blur');
    await page.waitForFunction(() => location.hash.includes('effect=KR2Blur') && document.getElementById('digest').textContent);
    await page.fill('#option-Num', '9');
    await page.press('#option-Num', 'Enter');
    await page.check('#use-rect');
    for (const [id, v] of [['rect-x', 2], ['rect-y', 3], ['rect-w', 30], ['rect-h', 20]]) {
      await page.fill(`#${id}`, String(v));
      await page.press(`#${id}`, 'Tab');
    }
    await page.waitForFunction(() => location.hash.includes('rect=2%2C3%2C30%2C20'));
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Done' && document.getElementById('digest').textContent);
    assert.equal(await page.textContent('#digest'), await kr32Digest('KR2Blur', { options: { Num: 9 }, rect: [2, 3, 30, 20] }),
                 await page.evaluate(() => location.hash));
    await page.uncheck('#use-rect');
    await page.fill('#search', '');
    await page.selectOption('#effect', 'KR2Diffuse');
    await page.fill('#seed', '77');
    await page.press('#seed', 'Tab');
    await page.waitForFunction(() => location.hash.includes('seed=77') && document.getElementById('status').textContent === 'Done' && document.getElementById('digest').textContent);
    assert.equal(await page.textContent('#digest'), await kr32Digest('KR2Diffuse', { seed: 77 }));
    const command = await page.evaluate(() => { document.getElementById('copy-kr32').click(); return document.getElementById('copied').textContent; });
    assert.match(command, /^kr32 apply KR2Diffuse --Num \d+ --seed 77 small\.png -o KR2Diffuse\.png --digest$/);
    const python = await page.evaluate(() => { document.getElementById('copy-python').click(); return document.getElementById('copied').textContent; });
    assert.match(python, /korel32\.seed\(77\)\nresult = korel32\.diffuse\(Image\.open\("small\.png"\), num=\d+\)/);
  });

  test('the copies as a kr32 command and as Python give the page\'s pixels', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'kr32-copies-'));
    for (const f of ['small.png', 'cup.png', 'cat.png']) copyFileSync(path.join(samples, f), path.join(dir, f));
    const copied = async (button) => page.evaluate((id) => {
      document.getElementById(id).click();
      return document.getElementById('copied').textContent;
    }, button);
    // The Python result's digest, as the page and kr32 take it.
    const digestOfResult = [
      'import numpy as _np',
      '_a = _np.asarray(result.convert("RGBA"))',
      '_h = 0xcbf29ce484222325',
      'for _b in _a.shape[1].to_bytes(4, "little") + _a.shape[0].to_bytes(4, "little") + _a.tobytes():',
      '    _h = ((_h ^ _b) * 0x100000001b3) & 0xffffffffffffffff',
      'print("%016x" % _h)'].join('\n');
    const runs = [
      address('KR2Diffuse', { options: { Num: 5 }, seed: 77 }),
      address('KR2SpotLight', { options: { PtX: 10, Pty: 5, Num: 30, Color: '#ff8000' } }),
      address('KR2Blur', { options: { Num: 7 }, rect: [3, 4, 20, 12] }),
      address('KR2Blend', { options: { Num: 30 }, second: 'cat' }),
    ];
    for (const hash of runs) {
      const { digest } = await digestFor(page, hash);
      const command = (await copied('copy-kr32')).replace(/^kr32 /, '');
      const fromKr32 = await run('sh', ['-c', `"${kr32}" ${command}`], { cwd: dir });
      assert.equal(fromKr32.stdout.split(' ')[0], digest, `${hash}: kr32 ${command}`);
      const python = await copied('copy-python');
      const fromPython = await run('/usr/bin/python3', ['-c', `${python}\n${digestOfResult}`],
                                   { cwd: dir, env: { ...process.env, PYTHONPATH: pythonPath } });
      assert.equal(fromPython.stdout.trim(), digest, `${hash}:\n${python}`);
    }
  });

  test('a transition\'s frames are kept and can be scrubbed', async () => {
    const got = await digestFor(page, address('KR2Wipe', { options: { Num: 2 } }));
    assert.equal(got.digest, await kr32Digest('KR2Wipe', { options: { Num: 2 } }));
    assert.equal(await page.isVisible('#frames-box'), true);
    const frames = Number(await page.getAttribute('#frame', 'max')) + 1;
    assert.ok(frames > 2, `${frames} frames`);
    const shown = () => page.evaluate(() => {
      const c = document.getElementById('after');
      return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.slice(0, 4096)).join();
    });
    const last = await shown();
    await page.fill('#frame', '0');
    await page.dispatchEvent('#frame', 'input');
    assert.notEqual(await shown(), last, 'the first frame is not the last');
    assert.match(await page.textContent('#frame-number'), new RegExp(`^1 of ${frames}$`));
  });

  test('bad input is told and changes nothing', async () => {
    const good = await digestFor(page, address('KR2Blur', { options: { Num: 5 } }));
    const size = await page.textContent('#picture-size');
    // A file that is not a picture.
    await page.setInputFiles('#open', { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
    await page.waitForFunction(() => document.getElementById('message').textContent !== '');
    assert.equal(await page.textContent('#message'), '"notes.png" is not a picture the page can read.');
    // A picture over the page's budget.
    await page.setInputFiles('#open', { name: 'huge.png', mimeType: 'image/png', buffer: blankPng(4097, 4097) });
    await page.waitForFunction(() => document.getElementById('message').textContent.includes('huge.png'));
    assert.equal(await page.textContent('#message'), '"huge.png" is 4097 x 4097 pixels, more than the page takes (16777216 pixels).');
    // An option typed out of its range.
    await page.fill('#option-Num', '50');
    await page.press('#option-Num', 'Enter');
    assert.equal(await page.textContent('#message'), 'Num 50 is outside 2..20 for KR2Blur.');
    assert.equal(await page.inputValue('#option-Num'), '5');
    assert.equal(await page.textContent('#picture-size'), size);
    assert.equal(await page.textContent('#digest'), good.digest);
    assert.match(await page.evaluate(() => location.hash), /Num=5/);
  });

  test('a picture large enough for the library\'s threads gives kr32\'s digest', async () => {
    // 1024 x 1024: a turn of it is cut into bands on the page's threads.
    const png = pngOf(1024, 1024, (x, y) => (x * 7 + y * 3) & 0xff);
    const file = path.join(shots, 'large.png');
    writeFileSync(file, png);
    await page.setInputFiles('#open', { name: 'large.png', mimeType: 'image/png', buffer: png });
    await page.waitForFunction(() => document.getElementById('picture-size').textContent.startsWith('large.png'));
    for (const [effect, options] of [['KR23DSystem', {}], ['KR2RotBmp', { Angle: 30 }], ['KR2Blur', { Num: 9 }], ['KR2Diffuse', {}], ['KR2Wave', {}]]) {
      const s = new URLSearchParams({ effect, ...options });
      const got = await digestFor(page, s.toString());
      const args = ['apply', effect, ...Object.entries(options).flatMap(([k, v]) => [`--${k}`, String(v)]), '--digest', file];
      assert.equal(got.digest, (await run(kr32, args)).stdout.split(' ')[0], `${effect}: ${got.message}`);
    }
    // A long run cancelled: the result before it stays, and the page runs on.
    const before = await digestFor(page, 'effect=KR2Invert');
    await page.evaluate(() => { location.hash = 'effect=KR2Explode&Num=1'; });
    await page.waitForFunction(() => !document.getElementById('cancel').disabled);
    await page.click('#cancel');
    assert.equal(await page.textContent('#status'), 'Cancelled');
    assert.equal(await page.textContent('#digest'), before.digest);
    assert.equal((await digestFor(page, address('KR2Invert'))).message, '');  // back to the sample
  });

  test('once loaded, the page works offline', async () => {
    const context = await browser.newContext();
    const offline = await context.newPage();
    await offline.goto(`${servers.simd.url}#${address('KR2Blur')}`);
    await offline.waitForFunction(() => document.getElementById('status').textContent === 'Done');
    await offline.evaluate(() => navigator.serviceWorker.ready);
    await offline.reload();  // now under the service worker, which keeps what it answers
    await offline.waitForFunction(() => document.getElementById('status').textContent === 'Done');
    const online = await offline.textContent('#digest');
    await context.setOffline(true);
    await offline.goto(`${servers.simd.url}#${address('KR2Mosaic')}`);
    await offline.reload();
    await offline.waitForFunction(() => document.getElementById('status').textContent === 'Done', null, { timeout: 30000 });
    assert.equal(await offline.textContent('#digest'), await kr32Digest('KR2Mosaic'));
    assert.notEqual(online, '');
    await context.close();
  });

  test('screenshots at a desktop\'s and a phone\'s width', async () => {
    await digestFor(page, address('KR2RotBmp', { options: { Angle: 20 }, sample: 'cat' }));
    await page.screenshot({ path: path.join(shots, 'desktop.png'), fullPage: true });
    const phone = await openPage('simd', address('KR2Emboss', { sample: 'cat' }), { width: 390, height: 844 });
    await phone.screenshot({ path: path.join(shots, 'phone.png'), fullPage: true });
    const wide = await phone.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= 390, `the page is ${wide} pixels wide on a phone`);
    await phone.close();
  });
});

// ---- The same file through every door ------------------------------------------

// Each run's digest from Python, on the file as a NumPy array (RGB or
// RGBA, as Pillow reads it) and as a Pillow image: one line each, in the
// order of `runs` ([export, options]).
const pythonDigests = `
import io, json, sys, warnings
import numpy as np
from PIL import Image
import korel32

def digest(a):
    if a.ndim == 2:
        a = np.stack([a] * 3, axis=-1)
    if a.shape[2] == 3:
        a = np.dstack([a, np.full(a.shape[:2], 255, np.uint8)])
    h = 0xcbf29ce484222325
    for b in a.shape[1].to_bytes(4, "little") + a.shape[0].to_bytes(4, "little") + np.ascontiguousarray(a).tobytes():
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return "%016x" % h

name = {e.export: e.name for e in korel32.effects()}
for export, options in json.loads(sys.argv[2]):
    call = getattr(korel32, name[export])
    given = {k.lower(): v for k, v in options.items()}
    file = Image.open(sys.argv[1])
    korel32.seed(1)
    array = call(np.asarray(file if file.mode in ("RGB", "RGBA") else file.convert("RGBA")), **given)
    korel32.seed(1)
    image = call(Image.open(sys.argv[1]), **given)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a 16-bit file's note
        encoded = korel32.apply_bytes(open(sys.argv[1], "rb").read(), export, **given)
    print(digest(array), digest(np.asarray(image.convert("RGBA"))),
          digest(np.asarray(Image.open(io.BytesIO(encoded)).convert("RGBA"))))
`;

async function doorsDigests(file, runs) {
  const byKr32 = await Promise.all(runs.map(async ([effect, options]) => {
    const args = ['apply', effect, ...Object.entries(options).flatMap(([k, v]) => [`--${k}`, String(v)]), '--digest', file];
    return (await run(kr32, args)).stdout.split(' ')[0];
  }));
  const { stdout } = await run('/usr/bin/python3', ['-c', pythonDigests, file, JSON.stringify(runs)],
                               { env: { ...process.env, PYTHONPATH: pythonPath }, maxBuffer: 1 << 20 });
  const lines = stdout.trim().split('\n').map((l) => l.split(' '));
  return runs.map((_, i) => ({ kr32: byKr32[i], array: lines[i][0], image: lines[i][1], bytes: lines[i][2] }));
}

// A picture of the user's opened on the page, its first run finished.
async function openFile(page, name, buffer) {
  await page.setInputFiles('#open', { name, mimeType: name.endsWith('.gif') ? 'image/gif' : 'image/png', buffer });
  await page.waitForFunction((n) => document.getElementById('picture-size').textContent.startsWith(`${n}:`) &&
                                    document.getElementById('status').textContent === 'Done', name, { timeout: 30000 });
}

describe('the same file through every door', () => {
  // Colours under alpha 0 and 1 that a premultiplied decoding loses.
  const semi = (x, y) => [(x * 37 + y * 11) & 0xff, (x * 5 + 90) & 0xff, (y * 23) & 0xff,
                          [0, 1, 2, 127, 128, 254, 255][(x + 2 * y) % 7]];
  const files = [
    ['rgb.png', rgbaPng(24, 16, (x, y) => [x * 10, y * 15, (x * y) & 0xff, 255], 3)],
    ['opaque-rgba.png', rgbaPng(24, 16, (x, y) => [x * 10, y * 15, (x * y) & 0xff, 255], 4)],
    ['semi-transparent.png', rgbaPng(21, 14, semi, 4)],
    ['tall.png', rgbaPng(64, 3000, (x, y) => [x * 4, y & 0xff, (y >> 4) & 0xff, 255], 3)],
    ['grey-alpha.png', greyAlphaPng(20, 12, (x, y) => [(x * 13 + y * 7) & 0xff, [0, 1, 200, 255][(x + y) % 4]])],
    ['palette.png', palettePng(20, 12, [[200, 10, 30, 0], [10, 200, 30, 1], [40, 50, 250, 128], [90, 90, 90, 255]],
                               (x, y) => (x * 3 + y) % 4)],
    ['transparent.gif', gif(20, 12, [0xc80a1e, 0x0ac81e, 0x2832fa, 0x5a5a5a], (x, y) => (x * 7 + y) % 4, 0)],
    ['opaque.gif', gif(20, 12, [0xc80a1e, 0x0ac81e, 0x2832fa, 0x5a5a5a], (x, y) => (x * 7 + y) % 4)],
  ];
  // 16-bit samples whose rounding to 8 bits differs from their high byte
  // (0x00ff, 0xff00) or from (v - (v >> 8) + 0x80) >> 8 (0x0080), alpha 0
  // over colours of their own.
  const deepSamples = [0x7f80, 0x8080, 0xffff, 0x0101, 0x00ff, 0xff00, 0x0080, 0x0000, 0x7fff];
  const deep = (x, y) => [0, 1, 2, 3].map((c) => c === 3 && (x + y) % 3 === 0 ? 0
                                                 : deepSamples[(x * 5 + y * 3 + c * 2) % deepSamples.length]);
  const deepFiles = [
    ['deep-rgb.png', deepPng(19, 11, deep, 3)],
    ['deep-rgba.png', deepPng(19, 11, deep, 4)],
  ];
  const runs = [['KR2Invert', {}], ['KR2Blur', { Num: 3 }], ['KR2RotBmp', { Angle: 33, Num: 1 }],
                ['KR2Flip', { Num: 3 }], ['KR2Emboss', {}]];
  const dir = mkdtempSync(path.join(tmpdir(), 'kr32-doors-'));
  const expected = {};
  before(async () => {
    for (const [name, png] of [...files, ...deepFiles]) {
      writeFileSync(path.join(dir, name), png);
      expected[name] = await doorsDigests(path.join(dir, name), runs);
    }
  });

  test('kr32 and Python\'s apply_bytes give one digest for each 16-bit file and effect', () => {
    for (const [name] of deepFiles)
      for (const [i, [effect]] of runs.entries()) assert.equal(expected[name][i].bytes, expected[name][i].kr32, `${name} ${effect}`);
  });

  test('kr32 and Python give one digest for each file and effect', () => {
    for (const [name] of files)
      for (const [i, [effect]] of runs.entries()) {
        const d = expected[name][i];
        assert.equal(d.array, d.kr32, `${name} ${effect}: Python's array`);
        assert.equal(d.image, d.kr32, `${name} ${effect}: Python's image`);
      }
  });

  for (const build of ['simd', 'threads']) {
    test(`the ${build} build gives kr32's digest for each file and effect`, async () => {
      const page = await openPage(build, address('KR2Invert'));
      try {
        for (const [name, png] of [...files, ...deepFiles]) {
          await openFile(page, name, png);
          for (const [i, [effect, options]] of runs.entries()) {
            const got = await digestFor(page, new URLSearchParams({ effect, ...options }).toString());
            assert.equal(got.digest, expected[name][i].kr32, `${name} ${effect}: ${got.message}`);
          }
        }
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });
  }
});

// ---- An animation with more frames than the page keeps --------------------------

test('an animation over the frame budget shows its real last picture', async () => {
  // 1500 x 40 through Wipe 3: more frames than the page keeps.
  const png = rgbaPng(1500, 40, (x, y) => [(x * 3) & 0xff, y * 6, (x >> 3) & 0xff, 255], 3);
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'kr32-wipe-')), 'wide.png');
  writeFileSync(file, png);
  const wanted = (await run(kr32, ['apply', 'KR2Wipe', '--Num', '3', '--digest', file])).stdout.split(' ')[0];
  for (const build of ['simd', 'threads']) {
    const page = await openPage(build, address('KR2Invert'));
    await openFile(page, 'wide.png', png);
    const got = await digestFor(page, 'effect=KR2Wipe&Num=3');
    assert.equal(got.digest, wanted, `${build}: ${got.message}`);
    assert.match(got.message, /^The animation draws \d+ frames, more than the page keeps; the last picture is shown\.$/);
    assert.equal(await page.isVisible('#frames-box'), false);
    // What the page draws is that picture.
    const drawn = await page.evaluate(() => {
      const c = document.getElementById('after');
      const a = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let h = 0xcbf29ce484222325n;
      const bytes = [c.width, c.height].flatMap((v) => [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >>> 24]);
      for (const b of [...bytes, ...a]) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
      return h.toString(16).padStart(16, '0');
    });
    assert.equal(drawn, wanted, `${build}: the picture drawn`);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
});

// ---- What the page tells ----------------------------------------------------------

describe('the page\'s messages stay, and what they refuse changes nothing', () => {
  // The page as a good run left it: its digest, picture, effect and options.
  const shown = (page) => page.evaluate(() => ({
    digest: document.getElementById('digest').textContent,
    status: document.getElementById('status').textContent,
    size: document.getElementById('picture-size').textContent,
    effect: document.getElementById('effect').value,
    options: Array.from(document.querySelectorAll('#options input, #options select'), (i) => i.value).join(),
  }));
  // The message a second after it appeared, and what the page shows then.
  async function toldAndKept(page, before) {
    await page.waitForFunction(() => document.getElementById('message').textContent !== '', null, { timeout: 30000 });
    const told = await page.textContent('#message');
    await page.waitForTimeout(1000);
    assert.equal(await page.textContent('#message'), told, 'the message was changed');
    if (before) assert.deepEqual(await shown(page), before);
    return told;
  }

  test('a page opened with a bad address shows the defaults, and what was wrong', async () => {
    const page = await openPage('simd', 'effect=KR2Nothing&Num=3');
    assert.equal(await toldAndKept(page, null), 'There is no effect "KR2Nothing".');
    assert.equal(await page.inputValue('#effect'), 'KR2Blur');
    assert.equal(await page.textContent('#digest'), await kr32Digest('KR2Blur', { sample: 'cat' }));
    await page.close();
  });

  test('bad addresses', async () => {
    const page = await openPage('threads', address('KR2Blur', { options: { Num: 7 } }));
    const good = await shown(page);
    const cases = [
      ['effect=KR2Nothing&sample=small', 'There is no effect "KR2Nothing".'],
      [address('KR2Blur', { options: { Num: 50 } }), 'Num 50 is outside 2..20 for KR2Blur.'],
      [address('KR2Blur', { options: { Num: 'five' } }), 'Num five is outside 2..20 for KR2Blur.'],
      [address('KR2Blur', { options: { Bogus: 3 } }), 'KR2Blur has no option "Bogus".'],
      [address('KR2Blur', { seed: -1 }), 'The seed must be a whole number from 0 to 4294967295, not "-1".'],
      [address('KR2Blur', { sample: 'nothing' }), 'There is no sample "nothing".'],
      [address('KR2Blur', { rect: [40, 0, 20, 10] }), 'The rectangle 40,0,20,10 does not lie inside small.png (48 x 32).'],
      [address('KR2Blur', { rect: [0, 30, 10, 3] }), 'The rectangle 0,30,10,3 does not lie inside small.png (48 x 32).'],
      ['effect=KR2Blur&rect=1,2,3&sample=small', 'The rectangle must be x,y,width,height, not "1,2,3".'],
      [address('KR2Blend', { second: 'nothing' }), 'There is no sample "nothing" for the second picture.'],
      [address('KR2SpotLight', { options: { PtX: 48 } }), 'PtX 48 is outside 0..47 for KR2SpotLight.'],
    ];
    for (const [hash, message] of cases) {
      await page.evaluate((h) => { location.hash = h; }, hash);
      assert.equal(await toldAndKept(page, good), message, hash);
      await page.evaluate(() => { location.hash = 'effect=KR2Invert&sample=small'; });  // a good address clears it
      await page.waitForFunction(() => document.getElementById('message').textContent === '' &&
                                        document.getElementById('digest').textContent !== '');
      await page.evaluate((h) => { location.hash = h; }, address('KR2Blur', { options: { Num: 7 } }));
      await page.waitForFunction((d) => document.getElementById('digest').textContent === d, good.digest);
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('files refused, and a rectangle a new picture leaves out', async () => {
    const page = await openPage('threads', address('KR2Blur', { options: { Num: 7 } }));
    const good = await shown(page);
    const png = rgbaPng(8, 8, (x, y) => [x * 30, y * 30, 0, 255], 3);
    const truncated = png.subarray(0, png.length - 30);
    const badCrc = Buffer.from(png);
    badCrc[badCrc.length - 20] ^= 0xff;  // inside the picture data
    const cases = [
      ['notes.png', Buffer.from('not a picture'), '"notes.png" is not a picture the page can read.'],
      ['cut.png', truncated, '"cut.png" is damaged: it ends before its picture data does.'],
      ['crc.png', badCrc, /^"crc\.png" is damaged: it (holds picture data that does not inflate|does not decode \(.*\))\.$/],
      ['huge.png', blankPng(4097, 4097), '"huge.png" is 4097 x 4097 pixels, more than the page takes (16777216 pixels).'],
      ['wide.png', blankPng(70000, 1), '"wide.png" is 70000 x 1 pixels; pictures are limited to 65535 x 65535.'],
      ['cut.gif', gif(20, 12, [0xc80a1e, 0x0ac81e], (x, y) => (x + y) % 2, 0).subarray(0, 30), /^"cut\.gif" is damaged: it /],
    ];
    for (const [name, buffer, message] of cases) {
      await page.setInputFiles('#open', { name, mimeType: 'image/png', buffer });
      const told = await toldAndKept(page, good);
      if (typeof message === 'string') assert.equal(told, message, name);
      else assert.match(told, message, name);
      // Cleared by the next change.
      await page.fill('#option-Num', '8');
      await page.press('#option-Num', 'Enter');
      await page.waitForFunction(() => document.getElementById('message').textContent === '' &&
                                        document.getElementById('digest').textContent !== '');
      await page.fill('#option-Num', '7');
      await page.press('#option-Num', 'Enter');
      await page.waitForFunction((d) => document.getElementById('digest').textContent === d, good.digest);
    }
    // A rectangle typed over the picture's edge.
    await page.check('#use-rect');
    await page.waitForFunction(() => location.hash.includes('rect=') && document.getElementById('digest').textContent);
    const withRect = await shown(page);
    for (const [id, value, message] of [
      ['rect-x', '40', 'The rectangle 40,8,24,16 does not lie inside small.png (48 x 32).'],
      ['rect-h', '25', 'The rectangle 12,8,24,25 does not lie inside small.png (48 x 32).'],
      ['rect-w', '0', 'The rectangle must be x,y,width,height, whole numbers, not "12,8,0,16".'],
    ]) {
      await page.fill(`#${id}`, value);
      await page.press(`#${id}`, 'Tab');
      assert.equal(await toldAndKept(page, withRect), message);
      assert.match(await page.evaluate(() => location.hash), /rect=12%2C8%2C24%2C16/);
    }
    // A rectangle in use that the new picture leaves out: told, and replaced
    // by the new picture's middle half.
    await page.evaluate((h) => { location.hash = h; }, address('KR2Blur', { rect: [30, 20, 10, 8] }));
    await page.waitForFunction(() => location.hash.includes('rect=30%2C20%2C10%2C8') && document.getElementById('digest').textContent);
    await page.setInputFiles('#open', { name: 'eight.png', mimeType: 'image/png', buffer: png });
    assert.equal(await toldAndKept(page, null),
                 'The rectangle 30,20,10,8 does not lie inside eight.png (8 x 8); the rectangle is now its middle half, 2,2,4,4.');
    assert.match(await page.evaluate(() => location.hash), /rect=2%2C2%2C4%2C4/);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('an effect that needs a second picture, chosen without one', async () => {
    // The second picture's sample cannot be had (no service worker to keep it).
    const context = await browser.newContext({ serviceWorkers: 'block' });
    await context.route(/samples\/cup\.png$/, (route) => route.abort());
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(`${servers.threads.url}#${address('KR2Invert')}`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Done');
    const digest = await page.textContent('#digest');
    await page.selectOption('#effect', 'KR2Blend');
    assert.equal(await toldAndKept(page, null),
                 'The sample "cup" could not be loaded. KR2Blend needs a second picture: choose a sample or open a file under Second picture.');
    assert.equal(await page.textContent('#status'), 'Not run');
    assert.equal(await page.textContent('#digest'), digest);
    // A second picture given: it runs.
    await page.selectOption('#second-sample', 'cat');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Done' &&
                                      document.getElementById('digest').textContent !== '');
    assert.equal(await page.textContent('#digest'), await kr32Digest('KR2Blend', { second: 'cat' }));
    assert.equal(await page.textContent('#message'), '');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

// ---- PNG pictures made here --------------------------------------------------

function blankPng(width, height) {
  return pngOf(width, height, () => 0);
}

// An RGB (channels 3) or RGBA (4) picture whose pixel (x, y) is
// pixel(x, y), [r, g, b, a] (a left out in RGB).
function rgbaPng(width, height, pixel, channels) {
  const rows = Buffer.alloc((width * channels + 1) * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const p = pixel(x, y);
      for (let c = 0; c < channels; ++c) rows[y * (width * channels + 1) + 1 + x * channels + c] = p[c] & 0xff;
    }
  return png(width, height, channels === 4 ? 6 : 2, rows);
}

// 16 bits a sample: pixel(x, y) is [r, g, b, a] of 0..65535, of which
// `channels` (3 or 4) are written.
function deepPng(width, height, pixel, channels) {
  const stride = width * channels * 2 + 1;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const p = pixel(x, y);
      for (let c = 0; c < channels; ++c) rows.writeUInt16BE(p[c], y * stride + 1 + (x * channels + c) * 2);
    }
  return png(width, height, channels === 4 ? 6 : 2, rows, 16);
}

// Grey with alpha: pixel(x, y) is [level, alpha].
function greyAlphaPng(width, height, pixel) {
  const rows = Buffer.alloc((width * 2 + 1) * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) rows.set(pixel(x, y), y * (width * 2 + 1) + 1 + x * 2);
  return png(width, height, 4, rows);
}

// A palette of colours [r, g, b, a] and each pixel's index, index(x, y).
function palettePng(width, height, palette, index) {
  const rows = Buffer.alloc((width + 1) * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) rows[y * (width + 1) + 1 + x] = index(x, y);
  return png(width, height, 3, rows, 8, [['PLTE', palette.flatMap((c) => c.slice(0, 3))],
                                         ['tRNS', palette.map((c) => c[3])]]);
}

// A GIF of one frame: its palette (0xRRGGBB each), each pixel's index,
// index(x, y), and the transparent colour's index where it has one.
function gif(width, height, palette, index, transparent) {
  const out = Buffer.alloc(1024 + width * height * 2);
  const writer = new omggif.GifWriter(out, width, height, { palette });
  const pixels = Array.from({ length: width * height }, (_, i) => index(i % width, Math.floor(i / width)));
  writer.addFrame(0, 0, width, height, pixels, transparent === undefined ? {} : { transparent });
  return out.subarray(0, writer.end());
}

// A grey picture whose pixel (x, y) is level(x, y).
function pngOf(width, height, level) {
  const rows = Buffer.alloc((width + 1) * height);  // each row: filter 0, then its levels
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const v = level(x, y);
      if (v) rows[y * (width + 1) + 1 + x] = v;
    }
  return png(width, height, 0, rows);
}

// A PNG file: its colour type, its rows (each filter 0 and its samples),
// bits a sample, and chunks to put before the picture data ([type, bytes]).
function png(width, height, colourType, rows, depth = 8, chunks = []) {
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = table[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(8 + data.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = depth;
  header[9] = colourType;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        ...chunks.map(([type, data]) => chunk(type, Buffer.from(data))),
                        chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}
