// The playground page: a picture, an effect of the catalogue with its
// options, and the result with its pixel digest. The effects run in a
// worker (worker.js); this thread only decodes pictures, builds the
// controls from the catalogue and draws. The page's settings live in its
// address (#effect=KR2RotBmp&Angle=33&seed=3&sample=cat), so a link gives
// the same result again. A message (a bad address, a file refused, a run
// that failed) stays until the user changes something; what it refuses
// changes nothing.
import { Refused, decodePicture, kPixelBudget } from './decode.js';

const kFrameBytes = 256 * 1024 * 1024;   // an animation's frames kept, together
const kSamples = ['cat', 'cup', 'small'];
const kDefaultSecond = 'cup';

const $ = (id) => document.getElementById(id);

const state = {
  catalogue: [], effect: null, values: {}, seed: 1,
  useRect: false, rect: null,
  picture: null, pictureName: '', sample: 'cat',
  second: null, secondName: '', secondSample: kDefaultSecond, secondProblem: '',
  result: null, frames: [], frame: 0,
};

// ---- Messages -------------------------------------------------------------

// Shown until the next change of the user's (changed() clears it).
function tell(text, note = false) {
  $('message').textContent = text;
  $('message').classList.toggle('note', note);
}

// ---- The worker -----------------------------------------------------------

let worker = null;
let workerReady = false;
let running = null;    // the job under way
let nextId = 1;
let queued = false;    // another run asked for while one is under way

function startWorker() {
  workerReady = false;
  worker = new Worker('worker.js');
  worker.onmessage = (event) => answered(event.data);
  worker.onerror = (event) => { tell(`The effects could not be loaded: ${event.message}`); };
  const threads = self.crossOriginIsolated === true && typeof SharedArrayBuffer !== 'undefined';
  worker.postMessage({ type: 'start', threads });
}

function answered(m) {
  if (m.type === 'ready') {
    workerReady = true;
    $('build').textContent = m.threads ? `SIMD128 with threads (${m.threadsAvailable})` : 'SIMD128';
    if (!state.catalogue.length) catalogueArrived(m.catalogue);
    else if (queued) schedule();
    return;
  }
  if (!running || m.id !== running.id) return;
  const job = running;
  running = null;
  $('cancel').disabled = true;
  if (job.settings !== settingsText() || queued) {
    // The settings changed while it ran: its result is not theirs.
    schedule();
    return;
  }
  if (m.type === 'failed') {
    $('status').textContent = 'Failed';
    tell(capitalised(m.error) + '.');
    $('digest').textContent = state.result ? state.result.digest : '';
  } else {
    state.result = { width: m.width, height: m.height, pixels: new Uint8ClampedArray(m.pixels), digest: m.digest,
                     effect: job.effect };
    // An animation's frames as drawn, then the picture it leaves.
    state.frames = m.frames.length ? [...m.frames.map((f) => new Uint8ClampedArray(f)), state.result.pixels] : [];
    state.frame = Math.max(0, state.frames.length - 1);
    $('status').textContent = 'Done';
    if (!performance.getEntriesByName('first-result').length) performance.mark('first-result');
    $('time').textContent = `${m.ms.toFixed(m.ms < 10 ? 2 : 1)} ms`;
    $('digest').textContent = m.digest;
    if (m.framesOverBudget) tell(`The animation draws ${m.framesCounted} frames, more than the page keeps; the last picture is shown.`, true);
    $('download').disabled = false;
    showFrames();
    draw();
  }
  if (queued) schedule();
}

function capitalised(text) { return text ? text[0].toUpperCase() + text.slice(1) : text; }

function cancel() {
  if (!running) return;
  worker.terminate();
  running = null;
  queued = false;
  $('cancel').disabled = true;
  $('status').textContent = 'Cancelled';
  $('digest').textContent = state.result ? state.result.digest : '';
  tell('The run was cancelled; the result shown is the one before.', true);
  startWorker();
}

// ---- Pictures -------------------------------------------------------------

// A picture's RGBA pixels with each pixel's own alpha (decode.js), or an
// error whose message says, in the page's words, why not.
async function decode(blob, name) {
  try {
    return await decodePicture(blob, name);
  } catch (e) {
    if (e instanceof Refused) throw e;
    throw new Refused(`"${name}" is not a picture the page can read.`);
  }
}

async function sampleBlob(name) {
  let response;
  try {
    response = await fetch(`samples/${name}.png`);
  } catch {
    throw new Refused(`The sample "${name}" could not be loaded.`);
  }
  if (!response.ok) throw new Refused(`The sample "${name}" could not be loaded.`);
  return response.blob();
}

function usePicture(picture, name, sample) {
  state.picture = picture;
  state.pictureName = name;
  state.sample = sample;
  $('sample').value = sample || '';
  $('picture-size').textContent = `${name}: ${picture.width} x ${picture.height} pixels`;
  state.result = null;
  state.frames = [];
  showFrames();
}

function useSecond(picture, name, sample) {
  state.second = picture;
  state.secondName = name;
  state.secondSample = sample;
  $('second-sample').value = sample || '';
}

// A picture of the user's (or a sample chosen): on refusal the picture
// shown stays, with the reason told.
async function openPicture(blob, name, sample) {
  let picture;
  try {
    picture = await decode(await blob, name);
  } catch (e) {
    tell(e.message);
    return;
  }
  usePicture(picture, name, sample);
  const note = keepInsidePicture();
  buildOptions();
  changed();
  if (note) tell(note, true);
}

// Whether the second picture was taken; if not, why not is told (and
// kept for the run that finds no second picture).
async function openSecond(blob, name, sample) {
  try {
    useSecond(await decode(await blob, name), name, sample);
  } catch (e) {
    state.secondProblem = e.message;
    tell(e.message);
    return false;
  }
  state.secondProblem = '';
  changed();
  return true;
}

// ---- The catalogue and its controls ---------------------------------------

function catalogueArrived(catalogue) {
  state.catalogue = catalogue;
  fillEffectList('');
  const settings = new URLSearchParams(location.hash.slice(1));
  applySettings(settings);
}

function effectNamed(name) {
  const wanted = name.toLowerCase().replace(/^kr2/, '');
  return state.catalogue.find((e) => e.name.toLowerCase().replace(/^kr2/, '') === wanted) || null;
}

function fillEffectList(filter) {
  const list = $('effect');
  list.replaceChildren();
  const words = filter.trim().toLowerCase();
  // By family, the families in the library's order (colour, spatial,
  // geometry), each family's effects by name.
  const groups = new Map();
  const ordered = [...state.catalogue].sort((a, b) => a.order - b.order || a.name.localeCompare(b.name));
  for (const e of ordered) {
    const text = `${e.name} ${e.family} ${e.group} ${e.summary}`.toLowerCase();
    if (words && !text.includes(words)) continue;
    if (!groups.has(e.family)) groups.set(e.family, []);
    groups.get(e.family).push(e);
  }
  for (const [label, effects] of groups) {
    const group = document.createElement('optgroup');
    group.label = label;
    group.title = effects[0].group;
    for (const e of effects) group.append(new Option(e.name.slice(3), e.name, false, state.effect === e));
    list.append(group);
  }
}

// "1: left to right; 2: top to bottom" into the words of each value.
function modeWords(modes) {
  const words = new Map();
  for (const part of (modes || '').split(';')) {
    const m = part.match(/^\s*([\d, ]+?)\s*:\s*(.+?)\s*$/);
    if (!m) continue;
    for (const n of m[1].split(',')) if (n.trim()) words.set(Number(n), m[2]);
  }
  return words;
}

function colourText(bgr) {
  const r = bgr & 0xff, g = (bgr >> 8) & 0xff, b = (bgr >> 16) & 0xff;
  return '#' + [r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('');
}

function colourValue(text) {
  const m = /^#?([0-9a-f]{6})$/i.exec(text || '');
  if (!m) return null;
  const rgb = parseInt(m[1], 16);
  return ((rgb >> 16) & 0xff) | (rgb & 0xff00) | ((rgb & 0xff) << 16);
}

function pointLimit(option, p = state.picture) {
  return option.kind === 'column' ? (p ? p.width - 1 : 0) : (p ? p.height - 1 : 0);
}

function limits(option, picture = state.picture) {
  if (option.kind === 'column' || option.kind === 'row') return [0, pointLimit(option, picture)];
  return [option.minimum, option.maximum];
}

function defaultValue(option) {
  if (option.kind === 'column') return state.picture ? Math.floor(state.picture.width / 2) : 0;
  if (option.kind === 'row') return state.picture ? Math.floor(state.picture.height / 2) : 0;
  return option.default;
}

function inside(r, p) {
  return r[0] + r[2] <= p.width && r[1] + r[3] <= p.height;
}

// After a new picture: a rectangle not yet given, or no longer inside,
// becomes the picture's middle half, and a point outside its middle.
// Returns what the user is told where the rectangle in use changed.
function keepInsidePicture() {
  if (!state.picture) return '';
  const p = state.picture, r = state.rect;
  let note = '';
  if (!r || !inside(r, p)) {
    const w = Math.max(1, Math.floor(p.width / 2)), h = Math.max(1, Math.floor(p.height / 2));
    state.rect = [Math.floor((p.width - w) / 2), Math.floor((p.height - h) / 2), w, h];
    if (r && state.useRect && state.effect && state.effect.rect)
      note = `The rectangle ${r.join(',')} does not lie inside ${state.pictureName} (${p.width} x ${p.height}); ` +
             `the rectangle is now its middle half, ${state.rect.join(',')}.`;
  }
  showRect();
  for (const o of state.effect ? state.effect.options : []) {
    if (o.kind !== 'column' && o.kind !== 'row') continue;
    const v = state.values[o.name];
    if (v === undefined || v > pointLimit(o)) state.values[o.name] = defaultValue(o);
  }
  return note;
}

function formatted(option, v) {
  return option.kind === 'decimal' ? String(Math.round(v * 1000) / 1000) : String(v);
}

// A typed value checked against the option's range: the value, or null
// with the reason told.
function checked(option, text) {
  const v = Number(text);
  const [low, high] = limits(option);
  const whole = option.kind !== 'decimal';
  if (text.trim() === '' || !Number.isFinite(v) || (whole && !Number.isInteger(v))) {
    tell(`${option.name} takes ${whole ? 'a whole number' : 'a number'}, not "${text}".`);
    return null;
  }
  if (v < low || v > high) {
    tell(`${option.name} ${text} is outside ${low}..${high} for ${state.effect.name}.`);
    return null;
  }
  return v;
}

function buildOptions() {
  const box = $('options');
  box.replaceChildren();
  const e = state.effect;
  if (!e) return;
  $('summary').textContent = `${e.name} ${e.summary}.`;
  for (const o of e.options) {
    const row = document.createElement('div');
    row.className = 'option';
    const id = `option-${o.name}`;
    const name = document.createElement('label');
    name.className = 'name';
    name.htmlFor = id;
    name.textContent = o.name;
    row.append(name);
    const value = state.values[o.name];
    if (o.kind === 'colour') {
      const input = document.createElement('input');
      input.type = 'color';
      input.id = id;
      input.value = colourText(value);
      input.addEventListener('input', () => { state.values[o.name] = colourValue(input.value); changed(); });
      row.append(input);
    } else {
      const words = o.name === 'Num' ? modeWords(e.modes) : new Map();
      const [low, high] = limits(o);
      const everyMode = words.size > 0 && high - low < 64 &&
                        Array.from({ length: high - low + 1 }, (_, k) => low + k).every((n) => words.has(n));
      if (everyMode) {
        const select = document.createElement('select');
        select.id = id;
        for (let n = low; n <= high; ++n) select.append(new Option(`${n}: ${words.get(n)}`, String(n), false, n === value));
        select.addEventListener('change', () => { state.values[o.name] = Number(select.value); changed(); });
        row.append(select);
      } else {
        const slider = document.createElement('input');
        slider.type = 'range';
        slider.min = low; slider.max = high; slider.step = o.kind === 'decimal' ? 0.01 : 1;
        slider.value = value;
        slider.setAttribute('aria-label', `${o.name} slider`);
        const number = document.createElement('input');
        number.type = 'number';
        number.id = id;
        number.min = low; number.max = high; number.step = o.kind === 'decimal' ? 'any' : 1;
        number.value = formatted(o, value);
        slider.addEventListener('input', () => {
          state.values[o.name] = Number(slider.value);
          number.value = formatted(o, state.values[o.name]);
          changed();
        });
        number.addEventListener('change', () => {
          const v = checked(o, number.value);
          if (v === null) { number.value = formatted(o, state.values[o.name]); return; }
          state.values[o.name] = v;
          slider.value = v;
          changed();
        });
        row.append(slider, number);
        if (words.size) {
          const text = document.createElement('span');
          text.className = 'modes';
          text.textContent = e.modes;
          row.append(text);
        }
      }
    }
    box.append(row);
  }
  $('rect-box').hidden = !e.rect;
  $('second-box').hidden = !e.second;
  $('use-rect').checked = state.useRect;
  showRect();
}

function showRect() {
  if (state.rect) [$('rect-x').value, $('rect-y').value, $('rect-w').value, $('rect-h').value] = state.rect;
}

function chooseEffect(e, keepValues = {}) {
  state.effect = e;
  state.values = {};
  for (const o of e.options) state.values[o.name] = keepValues[o.name] ?? defaultValue(o);
  $('effect').value = e.name;
  buildOptions();
}

// ---- The address -----------------------------------------------------------

function settingsText() {
  const s = new URLSearchParams();
  if (!state.effect) return '';
  s.set('effect', state.effect.name);
  for (const o of state.effect.options) {
    const v = state.values[o.name];
    s.set(o.name, o.kind === 'colour' ? colourText(v) : formatted(o, v));
  }
  s.set('seed', String(state.seed));
  if (state.effect.rect && state.useRect) s.set('rect', state.rect.join(','));
  if (state.effect.second && state.secondSample) s.set('second', state.secondSample);
  if (state.sample) s.set('sample', state.sample);
  return s.toString();
}

// The settings of an address. One left out takes its default (no sample
// named: the picture open stays, a file of the user's too). An address
// with anything wrong in it changes nothing: what is wrong is told, and
// the page keeps what it shows (on first opening, the defaults).
async function applySettings(s) {
  const problems = [];
  const named = s.get('effect');
  const e = effectNamed(named || 'KR2Blur');
  if (!e) problems.push(`There is no effect "${named}".`);
  const sample = s.get('sample') || (state.picture ? state.sample : 'cat');
  if (sample && !kSamples.includes(sample)) problems.push(`There is no sample "${sample}".`);
  // No second picture named: the default sample, or a file of the user's
  // that is open.
  const second = s.get('second') || (state.second && !state.secondSample ? '' : kDefaultSecond);
  if (s.get('second') && !kSamples.includes(second)) problems.push(`There is no sample "${second}" for the second picture.`);
  let seed = 1;
  if (s.has('seed')) {
    seed = Number(s.get('seed'));
    if (!(s.get('seed').trim() !== '' && Number.isInteger(seed) && seed >= 0 && seed <= 4294967295))
      problems.push(`The seed must be a whole number from 0 to 4294967295, not "${s.get('seed')}".`);
  }
  let rect = null;
  if (s.has('rect')) {
    rect = s.get('rect').split(',').map((t) => (t.trim() === '' ? NaN : Number(t)));
    if (!(rect.length === 4 && rect.every(Number.isInteger) && rect[0] >= 0 && rect[1] >= 0 && rect[2] >= 1 && rect[3] >= 1)) {
      problems.push(`The rectangle must be x,y,width,height, not "${s.get('rect')}".`);
      rect = null;
    }
  }
  // The picture the settings are for, decoded but not yet shown.
  let picture = state.picture, pictureName = state.pictureName, secondPicture = null;
  try {
    if (!problems.length && sample && (!state.picture || sample !== state.sample)) {
      picture = await decode(await sampleBlob(sample), `${sample}.png`);
      pictureName = `${sample}.png`;
    }
    if (!problems.length && e.second && (!state.second || (second && second !== state.secondSample)))
      secondPicture = await decode(await sampleBlob(second), `${second}.png`);
  } catch (error) {
    problems.push(error.message);
  }
  const given = {};
  if (e && picture) {
    for (const o of e.options) {
      if (!s.has(o.name)) continue;
      const text = s.get(o.name);
      const v = o.kind === 'colour' ? colourValue(text) : text.trim() === '' ? NaN : Number(text);
      const [low, high] = limits(o, picture);
      const whole = o.kind !== 'decimal' && o.kind !== 'colour';
      if (v === null || !Number.isFinite(v) || (whole && !Number.isInteger(v)) ||
          (o.kind !== 'colour' && (v < low || v > high)))
        problems.push(o.kind === 'colour' ? `${o.name} takes a colour as #rrggbb, not "${text}".`
                                          : `${o.name} ${text} is outside ${low}..${high} for ${e.name}.`);
      else given[o.name] = v;
    }
    for (const name of s.keys())
      if (!['effect', 'sample', 'second', 'seed', 'rect'].includes(name) && !e.options.some((o) => o.name === name))
        problems.push(`${e.name} has no option "${name}".`);
    if (rect && e.rect && !inside(rect, picture))
      problems.push(`The rectangle ${rect.join(',')} does not lie inside ${pictureName} (${picture.width} x ${picture.height}).`);
  }
  if (problems.length) {
    // On first opening, the defaults, with what was wrong told.
    if (!state.effect || !state.picture) await applySettings(new URLSearchParams());
    tell(problems.join(' '));
    return;
  }
  pausedChanges = true;
  try {
    if (picture !== state.picture) usePicture(picture, pictureName, sample);
    if (secondPicture) useSecond(secondPicture, `${second}.png`, second);
    state.seed = seed;
    $('seed').value = seed;
    state.useRect = Boolean(rect);
    if (rect) state.rect = rect;
    chooseEffect(e, given);
    keepInsidePicture();
  } finally {
    pausedChanges = false;
  }
  changed();
}

// ---- Runs ------------------------------------------------------------------

let pausedChanges = false;
let timer = 0;

function changed() {
  if (pausedChanges) return;
  tell('');
  // A run is on its way: the digest shown is always the shown result's,
  // and a command copied before speaks of other settings.
  $('digest').textContent = '';
  $('copied').textContent = '';
  $('status').textContent = 'Running…';
  const text = settingsText();
  if (text && location.hash.slice(1) !== text) history.replaceState(null, '', `#${text}`);
  schedule();
}

function schedule() {
  clearTimeout(timer);
  timer = setTimeout(runEffect, 60);
}

function optionsText() {
  return state.effect.options.map((o) => `${o.name}=${state.values[o.name]}`).join('\n');
}

function runEffect() {
  const e = state.effect;
  if (!e || !state.picture) return;
  if (!workerReady || running) { queued = true; return; }
  queued = false;
  const rect = e.rect && state.useRect ? state.rect : null;
  const refused = e.second && !state.second
    ? `${state.secondProblem ? `${state.secondProblem} ` : ''}${e.name} needs a second picture: choose a sample or open a file under Second picture.`
    : rect && !inside(rect, state.picture)
      ? `The rectangle ${rect.join(',')} does not lie inside ${state.pictureName} (${state.picture.width} x ${state.picture.height}).`
      : '';
  if (refused) {
    // Not run: the result shown stays, with its digest.
    $('status').textContent = 'Not run';
    $('digest').textContent = state.result ? state.result.digest : '';
    tell(refused);
    return;
  }
  running = {
    type: 'run', id: nextId++, settings: settingsText(), effect: e.name, options: optionsText(), seed: state.seed, rect,
    picture: { width: state.picture.width, height: state.picture.height, data: state.picture.data },
    second: e.second && state.second ? { width: state.second.width, height: state.second.height, data: state.second.data } : null,
    frames: e.animation, frameBytes: kFrameBytes, maxPixels: kPixelBudget,
  };
  $('digest').textContent = '';
  $('status').textContent = 'Running…';
  $('cancel').disabled = false;
  worker.postMessage(running);
}

// ---- Drawing ----------------------------------------------------------------

function paint(canvas, width, height, pixels) {
  const zoom = Number($('zoom').value);
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = `${width * zoom}px`;
  canvas.style.height = `${height * zoom}px`;
  if (width && height) canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
}

function shownResult() {
  const r = state.result;
  if (!r) return null;
  const pixels = state.frames.length ? state.frames[state.frame] : r.pixels;
  return { width: r.width, height: r.height, pixels };
}

function draw() {
  const p = state.picture;
  if (!p) return;
  const r = shownResult();
  const split = $('split').checked && r && r.width === p.width && r.height === p.height;
  $('split-at-box').hidden = !split;
  $('before').parentElement.parentElement.hidden = split;
  $('after-caption').textContent = split ? 'Before, left of the split; after, right of it' : 'After';
  if (!split) {
    paint($('before'), p.width, p.height, p.data);
    drawRect();
    if (r) paint($('after'), r.width, r.height, r.pixels);
    else paint($('after'), 0, 0, null);
    return;
  }
  // Before on the left of the split, after on its right.
  const at = Math.round(p.width * Number($('split-at').value) / 100);
  const mixed = new Uint8ClampedArray(r.pixels);
  for (let y = 0; y < p.height; ++y) mixed.set(p.data.subarray(y * p.width * 4, (y * p.width + at) * 4), y * p.width * 4);
  paint($('after'), p.width, p.height, mixed);
}

function drawRect() {
  if (!state.effect || !state.effect.rect || !state.useRect) return;
  const c = $('before').getContext('2d');
  const [x, y, w, h] = state.rect;
  c.save();
  c.strokeStyle = '#ff00ff';
  c.lineWidth = 1;
  c.setLineDash([2, 2]);
  c.strokeRect(x + 0.5, y + 0.5, Math.max(0, w - 1), Math.max(0, h - 1));
  c.restore();
}

function showFrames() {
  const n = state.frames.length;
  $('frames-box').hidden = n === 0;
  $('frame').max = Math.max(0, n - 1);
  $('frame').value = state.frame;
  $('frame-number').textContent = n ? `${state.frame + 1} of ${n}` : '';
}

let playing = 0;
function play() {
  if (playing) { cancelAnimationFrame(playing); playing = 0; $('play').textContent = 'Play'; return; }
  $('play').textContent = 'Stop';
  state.frame = 0;
  let last = 0;
  const step = (t) => {
    if (t - last >= 33) {
      last = t;
      showFrames();
      draw();
      if (state.frame >= state.frames.length - 1) { playing = 0; $('play').textContent = 'Play'; return; }
      ++state.frame;
    }
    playing = requestAnimationFrame(step);
  };
  playing = requestAnimationFrame(step);
}

// ---- Copies: the result, and the same run from kr32 and from Python -------

function snake(name) {
  return name.replace(/(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])/g, '_').toLowerCase().replace(/^3/, 'three');
}

function kr32Command() {
  const e = state.effect;
  const parts = ['kr32', 'apply', e.name];
  for (const o of e.options) {
    const v = state.values[o.name];
    parts.push(`--${o.name}`, o.kind === 'colour' ? `'${colourText(v)}'` : formatted(o, v));
  }
  if (state.seed !== 1) parts.push('--seed', String(state.seed));
  if (e.rect && state.useRect) parts.push('--rect', state.rect.join(','));
  if (e.second) parts.push('--with', state.secondName || `${kDefaultSecond}.png`);
  parts.push(state.pictureName, '-o', `${e.name}.png`, '--digest');
  return parts.join(' ');
}

function pythonCode() {
  const e = state.effect;
  const args = [`Image.open(${JSON.stringify(state.pictureName)})`];
  let point = null;
  for (const o of e.options) {
    const v = state.values[o.name];
    if (o.kind === 'column') { point = [v, point ? point[1] : 0]; continue; }
    if (o.kind === 'row') { point = [point ? point[0] : 0, v]; continue; }
    args.push(`${snake(o.name)}=${o.kind === 'colour' ? JSON.stringify(colourText(v)) : formatted(o, v)}`);
  }
  if (point) args.push(`point=(${point[0]}, ${point[1]})`);
  if (e.rect && state.useRect) args.push(`rect=(${state.rect.join(', ')})`);
  if (e.second) args.push(`second=Image.open(${JSON.stringify(state.secondName || `${kDefaultSecond}.png`)})`);
  return ['import korel32', 'from PIL import Image', '', `korel32.seed(${state.seed})`,
          `result = korel32.${snake(e.name.slice(3))}(${args.join(', ')})`, `result.save("${e.name}.png")`].join('\n');
}

async function copy(text) {
  $('copied').textContent = text;
  try {
    await navigator.clipboard.writeText(text);
    tell('Copied.', true);
  } catch {
    tell('The browser did not let the page copy; the text is shown below.', true);
  }
}

function download() {
  const r = shownResult();
  if (!r) return;
  const canvas = document.createElement('canvas');
  paint(canvas, r.width, r.height, r.pixels);
  canvas.toBlob((blob) => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = `${state.effect.name}.png`;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }, 'image/png');
}

// ---- The rectangle and the point, drawn on the picture -----------------------

function pictureAt(event) {
  const canvas = $('before');
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  return [Math.min(Math.max(x, 0), canvas.width - 1), Math.min(Math.max(y, 0), canvas.height - 1)];
}

let dragFrom = null;
function pointerDown(event) {
  if (!state.picture) return;
  dragFrom = pictureAt(event);
  $('before').setPointerCapture(event.pointerId);
}
function pointerMove(event) {
  if (!dragFrom || !state.effect || !state.effect.rect) return;
  const [x, y] = pictureAt(event);
  if (x === dragFrom[0] && y === dragFrom[1]) return;
  state.useRect = true;
  $('use-rect').checked = true;
  state.rect = [Math.min(x, dragFrom[0]), Math.min(y, dragFrom[1]), Math.abs(x - dragFrom[0]) + 1, Math.abs(y - dragFrom[1]) + 1];
  showRect();
  draw();
}
function pointerUp(event) {
  if (!dragFrom) return;
  const [x, y] = pictureAt(event);
  const clicked = x === dragFrom[0] && y === dragFrom[1];
  dragFrom = null;
  if (clicked && state.effect) {
    // A click puts the point of the effects that take one.
    const column = state.effect.options.find((o) => o.kind === 'column');
    const row = state.effect.options.find((o) => o.kind === 'row');
    if (!column && !row) return;
    if (column) state.values[column.name] = x;
    if (row) state.values[row.name] = y;
    buildOptions();
  }
  changed();
}

function rectTyped() {
  const fields = [$('rect-x'), $('rect-y'), $('rect-w'), $('rect-h')];
  const r = fields.map((i) => (i.value.trim() === '' ? NaN : Number(i.value)));
  const p = state.picture;
  const refused = !(r.every(Number.isInteger) && r[0] >= 0 && r[1] >= 0 && r[2] >= 1 && r[3] >= 1)
    ? `The rectangle must be x,y,width,height, whole numbers, not "${fields.map((i) => i.value).join(',')}".`
    : p && !inside(r, p) ? `The rectangle ${r.join(',')} does not lie inside ${state.pictureName} (${p.width} x ${p.height}).` : '';
  if (refused) {
    tell(refused);
    showRect();
    return;
  }
  state.rect = r;
  changed();
}

// ---- Wiring -------------------------------------------------------------------

function pictureFrom(items) {
  for (const item of items || []) {
    const file = item instanceof File ? item : item.getAsFile && item.getAsFile();
    if (file) return file;
  }
  return null;
}

function wire() {
  for (const select of [$('sample'), $('second-sample')]) {
    select.append(new Option('(a file of yours)', ''));
    for (const s of kSamples) select.append(new Option(s, s));
  }
  $('sample').addEventListener('change', async () => {
    const s = $('sample').value;
    if (s) await openPicture(sampleBlob(s), `${s}.png`, s);
  });
  $('second-sample').addEventListener('change', async () => {
    const s = $('second-sample').value;
    if (s) await openSecond(sampleBlob(s), `${s}.png`, s);
  });
  $('open').addEventListener('change', () => {
    const f = $('open').files[0];
    if (f) openPicture(f, f.name, '');
    $('open').value = '';
  });
  $('second-open').addEventListener('change', () => {
    const f = $('second-open').files[0];
    if (f) openSecond(f, f.name, '');
    $('second-open').value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const f = pictureFrom(event.dataTransfer && event.dataTransfer.files);
    if (f) openPicture(f, f.name, '');
  });
  document.addEventListener('paste', (event) => {
    const f = pictureFrom(event.clipboardData && event.clipboardData.items);
    if (f) { event.preventDefault(); openPicture(f, f.name || 'pasted picture', ''); }
  });
  $('search').addEventListener('input', () => fillEffectList($('search').value));
  $('effect').addEventListener('change', async () => {
    const e = effectNamed($('effect').value);
    if (!e || e === state.effect) return;
    chooseEffect(e);
    if (e.second && !state.second) {
      // The second picture the address would name: the default sample.
      const name = state.secondSample || kDefaultSecond;
      if (await openSecond(sampleBlob(name), `${name}.png`, name)) return;  // it ran the effect
    }
    changed();
  });
  $('seed').addEventListener('change', () => {
    const v = Number($('seed').value);
    if (!Number.isInteger(v) || v < 0 || v > 4294967295) {
      tell(`The seed must be a whole number from 0 to 4294967295, not "${$('seed').value}".`);
      $('seed').value = state.seed;
      return;
    }
    state.seed = v;
    changed();
  });
  $('use-rect').addEventListener('change', () => { state.useRect = $('use-rect').checked; draw(); changed(); });
  for (const id of ['rect-x', 'rect-y', 'rect-w', 'rect-h']) $(id).addEventListener('change', rectTyped);
  $('run').addEventListener('click', () => { if (running) queued = true; else runEffect(); });
  $('cancel').addEventListener('click', cancel);
  $('zoom').addEventListener('change', draw);
  $('split').addEventListener('change', draw);
  $('split-at').addEventListener('input', draw);
  $('frame').addEventListener('input', () => { state.frame = Number($('frame').value); showFrames(); draw(); });
  $('play').addEventListener('click', play);
  $('download').addEventListener('click', download);
  $('copy-kr32').addEventListener('click', () => state.effect && copy(kr32Command()));
  $('copy-python').addEventListener('click', () => state.effect && copy(pythonCode()));
  const canvas = $('before');
  canvas.addEventListener('pointerdown', pointerDown);
  canvas.addEventListener('pointermove', pointerMove);
  canvas.addEventListener('pointerup', pointerUp);
  window.addEventListener('hashchange', () => {
    if (location.hash.slice(1) !== settingsText()) applySettings(new URLSearchParams(location.hash.slice(1)));
  });
}

wire();
startWorker();
if ('serviceWorker' in navigator && location.protocol !== 'file:')
  navigator.serviceWorker.register('sw.js').catch(() => {});
