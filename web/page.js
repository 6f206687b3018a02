// The page: the program's 80 by 25 screen in a browser terminal, the keys a phone lacks, the
// program's folder of report files kept in the browser's storage, and how the program ended
// with a way to start it again.
//
// The program is the same C++ as on a terminal, compiled to WebAssembly; it reaches the page
// only through the functions of `page` below (its device and file system import them) and
// tells its end through `onExit`.
import { Terminal } from './xterm.mjs';
import startDopkod from './dopkod.js';

// The PC's 16 text colours, in the terminal's order (black, red, green, yellow, blue,
// magenta, cyan, white; then the light ones): dark yellow is the PC's brown.
const kPalette = {
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55',
  brightYellow: '#ffff55', brightBlue: '#5555ff', brightMagenta: '#ff55ff',
  brightCyan: '#55ffff', brightWhite: '#ffffff',
};
const kColours = Object.values(kPalette);

// The bytes a terminal sends for the keys of the touch row; Ctrl-Break is the break byte.
const kTouchKeys = { esc: [0x1b], enter: [0x0d], backspace: [0x7f], break: [0x1c] };
const kBreakByte = 0x1c;

// ---- Starting: the module compiles while the page sets up ----

// Why the program cannot start, in the words the page shows.
class StartFailure extends Error {}

// The module's bytes, fetched beside the page.
async function programBytes() {
  let response;
  try {
    response = await fetch(new URL('dopkod.wasm', import.meta.url));
  } catch {
    throw new StartFailure('Программа не запустилась: не удалось загрузить файл dopkod.wasm. ' +
                           'Проверьте связь с сервером и обновите страницу.');
  }
  if (!response.ok) {
    throw new StartFailure('Программа не запустилась: не удалось загрузить файл dopkod.wasm ' +
                           `(ответ сервера: ${response.status}). Проверьте, что он лежит на ` +
                           'сервере рядом с index.html, и обновите страницу.');
  }
  return response.arrayBuffer();
}

// The compiled module, whatever type the server gave the file. The single-file page carries
// the module and has started compiling it already (window.embeddedProgram).
async function compileProgram() {
  if (typeof WebAssembly !== 'object') {
    throw new StartFailure('Программа не запустилась: этот браузер не выполняет WebAssembly ' +
                           '(или оно отключено в его настройках). Откройте страницу в ' +
                           'обновлённом браузере.');
  }
  const compiling = window.embeddedProgram ?? WebAssembly.compile(await programBytes());
  try {
    return await compiling;
  } catch {
    throw new StartFailure('Программа не запустилась: файл dopkod.wasm повреждён, или сервер ' +
                           'прислал вместо него другой файл. Положите на сервер файл из сборки ' +
                           'заново и обновите страницу.');
  }
}

const compiled = compileProgram();
compiled.catch(() => {});  // told once the page is set up

// What the page remembers between visits, in the browser's local storage.
const kReaderModeSetting = 'dopkod.readerMode';
const kSteadySetting = 'dopkod.steady';

function remembered(name) {
  try {
    return localStorage.getItem(name) === 'on';
  } catch {
    return false;  // storage refused: nothing is remembered
  }
}

function remember(name, on) {
  try {
    localStorage.setItem(name, on ? 'on' : 'off');
  } catch {
    // storage refused: the setting holds for this visit only
  }
}

const readerSwitch = document.getElementById('reader-mode');
const steadySwitch = document.getElementById('steady');
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
readerSwitch.checked = remembered(kReaderModeSetting);
steadySwitch.checked = remembered(kSteadySetting);

Terminal.strings.promptLabel = 'Ввод для программы';
Terminal.strings.tooMuchOutput =
  'Слишком много текста, чтобы прочесть его сразу: читайте строки экрана по одной';

// The font is the user's own size (1rem in CSS pixels): zoom and the browser's font size
// enlarge the screen, which keeps its 80 by 25 cells.
const term = new Terminal({
  cols: 80,
  rows: 25,
  scrollback: 0,
  fontSize: parseFloat(getComputedStyle(document.documentElement).fontSize) || 16,
  fontFamily: 'monospace',
  theme: { ...kPalette, foreground: kPalette.white, background: kPalette.black,
           cursor: kPalette.white },
  cursorStyle: 'underline',
  cursorBlink: true,
  screenReaderMode: readerSwitch.checked,
  allowProposedApi: true,  // decorations, for blinking cells
});
// For tools and tests: read-only.
window.term = term;

const encoder = new TextEncoder();
let keys = [];        // key bytes typed and not yet read by the program
let keyWaiter = null;  // resolves the program's pending read, if any
let running = false;
// What the program writes before the terminal opens: its first screen, kept to be taken in
// at once (null once the terminal is open).
let firstScreen = [];

// The keys as a terminal sends them, to the program's reads.
function typeKeys(bytes) {
  if (!running || bytes.length === 0) return;
  keys.push(...bytes);
  if (keyWaiter) keyWaiter();
}

// What the program's device and file system import.
const page = {
  // A promise of at most `capacity` key bytes typed and not yet read, waiting at most
  // `timeoutMs` (forever when negative); empty when none came in time.
  readKeys(capacity, timeoutMs) {
    return new Promise((resolve) => {
      let timer = null;
      const take = () => {
        keyWaiter = null;
        if (timer !== null) clearTimeout(timer);
        resolve(Uint8Array.from(keys.splice(0, capacity)));
      };
      if (keys.length > 0) return take();
      keyWaiter = take;
      if (timeoutMs >= 0) timer = setTimeout(take, timeoutMs);
    });
  },
  // Shows the bytes (UTF-8 text and escape sequences) on the screen; the array is ours.
  write(bytes) {
    if (firstScreen) firstScreen.push(bytes);
    else term.write(bytes, afterWrite);
  },
  // Forgets the keys typed and not yet read.
  dropKeys() {
    keys = [];
  },
  // Whether a screen reader reads the screen aloud.
  readerMode() {
    return readerSwitch.checked;
  },
  // Creates the file `name` or empties it, and opens it; the open file's number.
  createFile(name) {
    return openFolderFile(name, new Uint8Array(0));
  },
  // Opens the existing file `name` to write at its end; its number, or -1 when there is none.
  openFile(name) {
    const file = folder.get(name);
    return file ? openFolderFile(name, file.bytes) : -1;
  },
  // Adds the bytes (the array is ours) at the end of the open file `number`.
  appendToFile(number, bytes) {
    openFiles.get(number)?.parts.push(bytes);
  },
  // Closes the open file `number`: a promise of 0 once the browser's storage holds it, 1
  // when the storage is full, 2 when it failed otherwise, 3 when the file was not open.
  closeFile(number) {
    return closeFile(number);
  },
};

// ---- The program's folder: its files kept in the browser's storage ----
// Every file the program writes stays, across runs, reloads and tabs, until it is deleted
// here: the browser's quota for the page is the only bound. The files are read from the
// storage before the program starts, so that its reads of the folder can be answered at once.

const kStored = 0;
const kStorageFull = 1;
const kStorageFailed = 2;
const kNotOpen = 3;

const folder = new Map();     // name -> { bytes, saved (ms since 1970) }
const writtenHere = new Set();  // names this tab has written since it read the storage
const openFiles = new Map();  // number -> { name, parts }
let nextFileNumber = 0;
let storageFull = false;      // the last store was refused for want of room
const changes = 'BroadcastChannel' in window ? new BroadcastChannel('dopkod-files') : null;

// The bytes of the parts, end to end.
function joinedBytes(parts) {
  const joined = new Uint8Array(parts.reduce((length, part) => length + part.length, 0));
  let at = 0;
  for (const part of parts) {
    joined.set(part, at);
    at += part.length;
  }
  return joined;
}

function openFolderFile(name, bytes) {
  const number = nextFileNumber++;
  writtenHere.add(name);
  folder.set(name, { bytes, saved: Date.now() });
  openFiles.set(number, { name, parts: [bytes] });
  return number;
}

// The IndexedDB database, opened once; null where the browser gives the page none. It opens
// while the program starts: the program's first use of its folder comes after lines typed.
let database = null;

function openDatabase() {
  return new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open('dopkod', 1);
    } catch {
      return resolve(null);
    }
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
  });
}

// Runs `work` on the files' store; resolves when the transaction is done, rejects with its
// error.
function inStore(mode, work) {
  return new Promise((resolve, reject) => {
    const transaction = database.transaction('files', mode);
    const result = work(transaction.objectStore('files'));
    transaction.oncomplete = () => resolve(result.result);
    transaction.onabort = () => reject(transaction.error ?? new Error('aborted'));
  });
}

// Reads the stored files into the folder; a file this run has written already stays as it is.
async function readFolder() {
  if (!database) return;
  const records = await inStore('readonly', (store) => store.getAll());
  const stored = new Set(records.map((record) => record.name));
  for (const name of folder.keys()) if (!stored.has(name) && !writtenHere.has(name)) folder.delete(name);
  for (const { name, bytes, saved } of records) {
    if (!writtenHere.has(name)) folder.set(name, { bytes, saved });
  }
}

async function closeFile(number) {
  const file = openFiles.get(number);
  if (!file) return kNotOpen;
  openFiles.delete(number);
  await folderRead;
  const bytes = joinedBytes(file.parts);
  const record = { name: file.name, bytes, saved: Date.now() };
  folder.set(file.name, { bytes, saved: record.saved });
  let result = kStored;
  if (database) {
    try {
      await inStore('readwrite', (store) => store.put(record, record.name));
    } catch (error) {
      result = error.name === 'QuotaExceededError' ? kStorageFull : kStorageFailed;
    }
  }
  storageFull = result === kStorageFull;
  showFolder();
  if (result === kStored) changes?.postMessage('stored');
  return result;
}

async function deleteFile(name) {
  folder.delete(name);
  if (database) await inStore('readwrite', (store) => store.delete(name)).catch(() => {});
  storageFull = false;
  showFolder();
  changes?.postMessage('deleted');
}

// Another tab of the page changed the folder: its files are read again.
changes?.addEventListener('message', async () => {
  writtenHere.clear();
  await readFolder().catch(() => {});
  showFolder();
});

// ---- The list of saved reports, each to download or delete ----

const fileList = document.getElementById('files');
const noReports = document.getElementById('no-reports');
const storageNote = document.getElementById('storage-note');
let downloadUrls = [];

function showFolder() {
  for (const url of downloadUrls) URL.revokeObjectURL(url);
  downloadUrls = [];
  const files = [...folder.entries()].sort((a, b) => a[1].saved - b[1].saved);
  fileList.replaceChildren(...files.map(([name, { bytes }]) => fileItem(name, bytes)));
  noReports.hidden = files.length > 0;
  storageNote.textContent = storageFull
    ? 'Хранилище браузера для этой страницы заполнено, и файл в него не поместился. ' +
      'Удалите ненужные отчёты кнопками «Удалить» или освободите место в настройках ' +
      'браузера (данные сайтов), затем начните заново.'
    : database ? ''
    : 'Браузер не даёт этой странице хранилища (так бывает в приватном окне): отчёты ' +
      'пропадут, когда страница закроется. Скачайте нужные.';
  storageNote.hidden = storageNote.textContent === '';
}

function fileItem(name, bytes) {
  const item = document.createElement('li');
  const link = document.createElement('a');
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  downloadUrls.push(url);
  link.href = url;
  link.download = name;
  link.dataset.size = String(bytes.length);
  link.textContent = `${name} (${bytes.length} байт)`;
  link.addEventListener('click', () => term.focus());
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.textContent = 'Удалить';
  remove.setAttribute('aria-label', `Удалить ${name}`);
  remove.addEventListener('click', async () => {
    const next = item.nextElementSibling ?? item.previousElementSibling;
    const nextName = next?.querySelector('a').download;
    await deleteFile(name);
    const again = [...fileList.querySelectorAll('a')].find((a) => a.download === nextName);
    if (again) again.parentElement.querySelector('button').focus();
    else term.focus();
  });
  item.append(link, remove);
  return item;
}

// Brings the last saved report and the ending into view, where the window is too small for
// the whole page.
function showReportsInView() {
  const last = fileList.lastElementChild;
  (last ?? ending).scrollIntoView({ block: 'nearest' });
}

// ---- Blinking cells ----
// The terminal keeps the blink attribute but does not show it: each run of blinking cells
// gets a cover in its background colour that the style sheet shows half the time, or never
// where the page is steady.

let blinkCovers = [];
let blinkUpdateQueued = false;
let blinkRunsKey = '';

// After each write, which reaches the terminal only once it is open (the first screen waits).
function afterWrite() {
  followCursor();
  scheduleBlinkUpdate();
}

function scheduleBlinkUpdate() {
  if (blinkUpdateQueued) return;
  blinkUpdateQueued = true;
  requestAnimationFrame(updateBlinkCovers);
}

function cellBackground(cell) {
  return cell.isBgPalette() ? kColours[cell.getBgColor()] : kPalette.black;
}

// The runs of blinking cells on the screen: row, first column, width, background.
function blinkRuns() {
  const buffer = term.buffer.active;
  const runs = [];
  const cell = buffer.getNullCell();
  for (let y = 0; y < term.rows; ++y) {
    const line = buffer.getLine(buffer.baseY + y);
    if (!line) continue;
    let run = null;
    for (let x = 0; x < term.cols; ++x) {
      line.getCell(x, cell);
      const blinking = cell.isBlink() !== 0;
      const background = blinking ? cellBackground(cell) : null;
      if (run && (!blinking || run.background !== background)) {
        runs.push(run);
        run = null;
      }
      if (blinking && !run) run = { y, x, width: 0, background };
      if (run) run.width++;
    }
    if (run) runs.push(run);
  }
  return runs;
}

function updateBlinkCovers() {
  blinkUpdateQueued = false;
  const runs = blinkRuns();
  const key = JSON.stringify(runs);
  if (key === blinkRunsKey) return;
  clearBlinkCovers();
  blinkRunsKey = key;
  const buffer = term.buffer.active;
  for (const run of runs) {
    const marker = term.registerMarker(run.y - buffer.cursorY);
    const cover = term.registerDecoration({ marker, x: run.x, width: run.width, layer: 'top' });
    if (!cover) continue;
    cover.onRender((element) => {
      element.classList.add('blink-cover');
      element.style.backgroundColor = run.background;
    });
    blinkCovers.push(cover, marker);
  }
}

function clearBlinkCovers() {
  for (const disposable of blinkCovers) disposable.dispose();
  blinkCovers = [];
  blinkRunsKey = '';
}

// Steady where the user asks for less motion, by the system's setting or the page's switch,
// and once the program has ended.
function showMotion() {
  const steady = steadySwitch.checked || reducedMotion.matches || !running;
  document.body.classList.toggle('steady', steady);
  term.options.cursorBlink = !steady;
}

steadySwitch.addEventListener('change', () => {
  remember(kSteadySetting, steadySwitch.checked);
  showMotion();
});
reducedMotion.addEventListener('change', showMotion);

// ---- The screen's box: where the window is narrower than the screen, it scrolls ----

const screenBox = document.getElementById('screen-box');

// Scrolls the box so that the cursor's cell is in view.
function followCursor() {
  if (screenBox.scrollWidth <= screenBox.clientWidth &&
      screenBox.scrollHeight <= screenBox.clientHeight) return;
  const box = screenBox.getBoundingClientRect();
  const area = screen.querySelector('.xterm-screen').getBoundingClientRect();
  const width = area.width / term.cols;
  const height = area.height / term.rows;
  const buffer = term.buffer.active;
  const x = area.left - box.left + screenBox.scrollLeft + buffer.cursorX * width;
  const y = area.top - box.top + screenBox.scrollTop + buffer.cursorY * height;
  const margin = 4 * width;
  if (x < screenBox.scrollLeft + margin) {
    screenBox.scrollLeft = Math.max(0, x - margin);
  } else if (x + width > screenBox.scrollLeft + screenBox.clientWidth - margin) {
    screenBox.scrollLeft = x + width - screenBox.clientWidth + margin;
  }
  if (y < screenBox.scrollTop) {
    screenBox.scrollTop = y;
  } else if (y + height > screenBox.scrollTop + screenBox.clientHeight) {
    screenBox.scrollTop = y + height - screenBox.clientHeight;
  }
}

// ---- Keys ----

// Whether the key is one that copies in terminals people use: Ctrl+C (with Shift, too) and
// Ctrl+Insert.
function isCopyKey(event) {
  if (!event.ctrlKey || event.altKey || event.metaKey) return false;
  return event.code === 'KeyC' || event.key === 'Insert';
}

function copySelection() {
  const text = term.getSelection();
  if (navigator.clipboard?.writeText) {
    navigator.clipboard.writeText(text).catch(() => document.execCommand('copy'));
  } else {
    document.execCommand('copy');
  }
}

term.onData((data) => typeKeys(encoder.encode(data)));
// Ctrl-Break (Ctrl with Pause/Break) is the break, as Ctrl-\ is; Tab leaves the terminal, so
// that the keyboard alone reaches the page's controls (the program ignores Tab in its lines).
// With text selected the copying keys copy it and do not reach the program; with nothing
// selected Ctrl+C is the program's key.
term.attachCustomKeyEventHandler((event) => {
  if (event.key === 'Tab') return false;
  if (isCopyKey(event) && term.hasSelection()) {
    if (event.type === 'keydown') copySelection();
    event.preventDefault();
    return false;
  }
  const isBreak = event.key === 'Cancel' || (event.ctrlKey && event.code === 'Pause');
  if (!isBreak) return true;
  if (event.type === 'keydown') typeKeys([kBreakByte]);
  event.preventDefault();
  return false;
});

if (navigator.maxTouchPoints > 0 || 'ontouchstart' in window) {
  document.body.classList.add('touch');
}
for (const button of document.querySelectorAll('#touch-keys button')) {
  // Keeps the focus (and a phone's on-screen keyboard) where it was.
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', () => typeKeys(kTouchKeys[button.dataset.key]));
}

readerSwitch.addEventListener('change', () => {
  remember(kReaderModeSetting, readerSwitch.checked);
  term.options.screenReaderMode = readerSwitch.checked;
});

// ---- The run ----

const screen = document.getElementById('screen');
const ending = document.getElementById('ending');
const endingText = document.getElementById('ending-text');
const restart = document.getElementById('restart');

function describeEnd(status) {
  if (status === 0) return 'Программа завершена (код 0).';
  if (status === 255) return 'Программа прервана клавишами Ctrl-Break (код 255).';
  if (status === 101 && storageFull) {
    return 'Программа остановлена: хранилище браузера заполнено (код 101).';
  }
  return `Программа остановлена ошибкой выполнения (код ${status}).`;
}

function showEnd(status) {
  running = false;
  keys = [];
  ending.dataset.status = String(status);
  endingText.textContent = describeEnd(status);
  showMotion();
  showReportsInView();
  restart.focus({ preventScroll: true });
}

let starting = false;

// Starts a fresh instance of the program on a fresh screen: all its storage zero. Once per
// activation: a start while a run goes on is no start.
async function startProgram() {
  if (running || starting) return;
  starting = true;
  delete ending.dataset.status;
  endingText.textContent = 'Программа работает.';
  clearBlinkCovers();
  if (term.element) term.reset();  // a terminal not yet opened is fresh
  keys = [];
  running = true;
  showMotion();
  term.focus();
  // For tools (the benchmark): the running program's module, read-only.
  window.dopkod = await startDopkod({
    page,
    onExit: showEnd,
    instantiateWasm(imports, done) {
      compiled.then((module) => WebAssembly.instantiate(module, imports)).then(done);
      return {};
    },
  });
  starting = false;
}

// The end of the program comes as the run-time library's exit, thrown through the stack it
// leaves; nothing is left to handle.
window.addEventListener('unhandledrejection', (event) => {
  if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
});
window.addEventListener('error', (event) => {
  if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
});

restart.addEventListener('click', startProgram);
// A click beside the hidden restart button, as a fast second click is, leaves the focus
// where it was.
ending.addEventListener('mousedown', (event) => {
  if (running) event.preventDefault();
});

const folderRead = openDatabase().then((opened) => {
  database = opened;
  return readFolder();
}).catch(() => {}).then(showFolder);

// Puts the program's first screen on the terminal in the task that opens it, so that the
// terminal's first frame shows it. The terminal takes in a write at once, not on a later task,
// when it comes right after input (here none: no key reaches the program), and only then.
function showFirstScreen() {
  term.input('', true);
  term.write(joinedBytes(firstScreen), afterWrite);
  firstScreen = null;
}

// The program starts before the terminal opens, and its first screen comes once the terminal
// is open and has the focus: so the focus draws only an empty row, and the terminal's first
// frame shows the first screen.
async function startPage() {
  try {
    await compiled;
  } catch (error) {
    endingText.textContent = 'Программа не запустилась.';
    showStartFailure(error instanceof StartFailure ? error.message
      : `Программа не запустилась: ${error.message}`);
    return;
  }
  await startProgram();
  term.open(screen);
  term.textarea.setAttribute('enterkeyhint', 'enter');
  term.textarea.setAttribute('autocomplete', 'off');
  term.focus();
  showFirstScreen();
}
startPage();
