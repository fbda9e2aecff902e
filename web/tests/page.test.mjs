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
    assert.equal(await page.textContent('#message'), '"notes.png" is not a picture the browser can read.');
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

// ---- PNG pictures made here --------------------------------------------------

function blankPng(width, height) {
  return pngOf(width, height, () => 0);
}

// A grey picture whose pixel (x, y) is level(x, y).
function pngOf(width, height, level) {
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
  header[8] = 8;  // bits a channel
  header[9] = 0;  // grey
  const rows = Buffer.alloc((width + 1) * height);  // each row: filter 0, then its levels
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const v = level(x, y);
      if (v) rows[y * (width + 1) + 1 + x] = v;
    }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

