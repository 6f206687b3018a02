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

// A script runs: the style sheet's own message for a page whose scripts never run stays away.
document.documentElement.classList.add('scripted');

// Why the program cannot start, in the words the page shows.
class StartFailure extends Error {}

// Whether the browser refused the program for the site's content security policy, which may
// forbid compiling WebAssembly.
let policyRefused = false;
addEventListener('securitypolicyviolation', () => {
  policyRefused = true;
});

function isPolicyRefusal(error) {
  return policyRefused || /Content.Security.Policy|\bCSP\b|unsafe-eval/i.test(String(error?.message));
}

const kPolicyFailure =
  'Программа не запустилась: браузер не дал странице выполнить WebAssembly, потому что это ' +
  'запрещает политика безопасности сайта (заголовок Content-Security-Policy). Попросите ' +
  'администратора сайта разрешить странице \'wasm-unsafe-eval\' в script-src, или откройте ' +
  'файл dopkod.html с диска, без сервера.';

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
  const embedded = window.embeddedProgram;
  try {
    return await (embedded ?? WebAssembly.compile(await programBytes()));
  } catch (error) {
    if (error instanceof StartFailure) throw error;
    if (isPolicyRefusal(error)) throw new StartFailure(kPolicyFailure);
    throw new StartFailure(embedded
      ? 'Программа не запустилась: файл страницы повреждён. Возьмите файл dopkod.html из ' +
        'сборки заново и откройте его.'
      : 'Программа не запустилась: файл dopkod.wasm повреждён, или сервер прислал вместо ' +
        'него другой файл. Положите на сервер файл из сборки заново и обновите страницу.');
  }
}

const compiled = compileProgram();
compiled.catch(() => {});  // told once the page is set up

// Shows, where the screen would be, why the program could not start and what to do (the page's
// inline script shows its own failures the same way: the style sheet swaps the screen for it).
function showStartFailure(text) {
  document.getElementById('start-failure').textContent = text;
  document.documentElement.classList.add('failed');
}

// What the page remembers between visits, in the browser's local storage.
const kReaderModeSetting = 'dopkod.readerMode';
const kSteadySetting = 'dopkod.steady';
const kWholeScreenSetting = 'dopkod.wholeScreen';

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
const wholeScreenSwitch = document.getElementById('whole-screen');
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
readerSwitch.checked = remembered(kReaderModeSetting);
steadySwitch.checked = remembered(kSteadySetting);
wholeScreenSwitch.checked = remembered(kWholeScreenSetting);

Terminal.strings.promptLabel = 'Ввод для программы';
Terminal.strings.tooMuchOutput =
  'Слишком много текста, чтобы прочесть его сразу: читайте строки экрана по одной';

// The font is the user's own size (1rem in CSS pixels): zoom and the browser's font size
// enlarge the screen, which keeps its 80 by 25 cells (fitScreen makes it smaller only where
// the window is too narrow for half the screen, or for all of it in the whole-screen mode).
const userFontSize = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
const term = new Terminal({
  cols: 80,
  rows: 25,
  scrollback: 0,
  fontSize: userFontSize,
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
// Key bytes typed and not yet read by the program: chunks as they came, the first read from
// `typedAt` on. A paste of any length is one chunk, never spread into an argument list.
let typed = [];
let typedAt = 0;
let keyWaiter = null;  // resolves the program's pending read, if any
let running = false;
// What the program writes before the terminal opens: its first screen, kept to be taken in
// at once (null once the terminal is open).
let firstScreen = [];
// A read of keys typed already is answered at once; but after reads without a pause for this
// long, one waits for a task of its own, so that the page draws and answers while a long
// paste goes in.
const kYieldAfterMs = 8;
let lastYield = 0;

// The keys as a terminal sends them, to the program's reads.
function typeKeys(bytes) {
  if (!running || bytes.length === 0) return;
  typed.push(bytes);
  noteScreenBeforeOutput();
  if (keyWaiter) keyWaiter();
}

function dropTypedKeys() {
  typed = [];
  typedAt = 0;
}

// Takes at most `capacity` of the typed bytes, in order.
function takeTyped(capacity) {
  const taken = new Uint8Array(Math.min(capacity, typedLength()));
  let filled = 0;
  while (filled < taken.length) {
    const chunk = typed[0];
    const count = Math.min(chunk.length - typedAt, taken.length - filled);
    taken.set(chunk.subarray(typedAt, typedAt + count), filled);
    filled += count;
    typedAt += count;
    if (typedAt === chunk.length) {
      typed.shift();
      typedAt = 0;
    }
  }
  return taken;
}

function typedLength() {
  return typed.reduce((length, chunk) => length + chunk.length, -typedAt);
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
        resolve(takeTyped(capacity));
      };
      if (typed.length > 0) {
        if (performance.now() - lastYield < kYieldAfterMs) return take();
        return setTimeout(() => {
          lastYield = performance.now();
          take();
        }, 0);
      }
      lastYield = performance.now();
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
    dropTypedKeys();
  },
  // Whether a screen reader reads the screen aloud.
  readerMode() {
    return readerSwitch.checked;
  },
  // Creates the file `name` or empties it, and opens it; the open file's number.
  createFile(name) {
    forgetDeleted();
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
  // Closes the open file `number`, which the page then holds whole: a promise, kept once the
  // page has tried to keep the file in the browser's storage too, of whether it was open.
  closeFile(number) {
    return closeFile(number);
  },
};

// ---- The program's folder: its files held by the page, and kept in the browser's storage ----
// A closed file is the page's at once, listed and downloadable for this visit: the program's
// write never fails for want of storage. Keeping it in the browser's storage (IndexedDB) is a
// second step, so that it outlives the page, across runs, reloads and tabs, until deleted
// here; where the storage refuses it (full, cleared, none in this window), the file stays
// listed, marked as not kept, with why and what to do. The stored files are read before the
// program starts, so that its reads of the folder can be answered at once.

// Why a file is not kept in the browser's storage, as its line in the list says it.
const kNotKept = {
  full: 'Не сохранён в браузере: его хранилище для этой страницы заполнено. Скачайте отчёт, ' +
        'пока страница открыта, или удалите ненужные отчёты: тогда он сохранится.',
  cleared: 'Не сохранён в браузере: данные этого сайта в браузере очищены. Скачайте отчёт, ' +
           'пока страница открыта.',
  none: 'Не сохранён: браузер не даёт этой странице хранилища (так бывает в приватном окне). ' +
        'Скачайте отчёт, пока страница открыта.',
  failed: 'Не сохранён в браузере: хранилище не приняло его. Скачайте отчёт, пока страница ' +
          'открыта.',
};

// How long the program's close waits for the storage's answer; a storage that does not answer
// keeps the file later, or never, as the list then says.
const kKeepWaitMs = 3000;

// name -> { bytes, saved (ms since 1970), kept (the storage holds these bytes), why (a key of
// kNotKept once keeping failed) }
const folder = new Map();
// Files deleted here, to bring back until the next report or the page's end: name -> file.
const deleted = new Map();
const openFiles = new Map();  // number -> { name, parts }
let nextFileNumber = 0;
// The browser's answer to the page's wish that it never evict the files: null until asked.
let persistence = null;
let noStorage = false;  // the browser gives the page no storage at all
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

function folderFile(bytes) {
  return { bytes, saved: Date.now(), kept: false, why: null };
}

function openFolderFile(name, bytes) {
  const number = nextFileNumber++;
  folder.set(name, folderFile(bytes));
  openFiles.set(number, { name, parts: [bytes] });
  return number;
}

// The IndexedDB database, opened while the program starts (its first use of the folder comes
// after lines typed), and again after the browser closed it; null where the browser gives the
// page none.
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
    request.onsuccess = () => {
      request.result.onclose = storageCleared;
      resolve(request.result);
    };
    request.onerror = () => resolve(null);
  });
}

// The browser closed the database under the page (its site data was cleared): what it held is
// gone, and the page's copies are all that is left.
function storageCleared() {
  database = null;
  for (const file of folder.values()) {
    if (file.kept) Object.assign(file, { kept: false, why: 'cleared' });
  }
  showFolder();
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

// Runs `work` on the store, opening the database again where the browser has closed it.
async function withStore(mode, work) {
  for (let attempt = 0; ; ++attempt) {
    database ??= await openDatabase();
    noStorage = !database;
    if (noStorage) throw new DOMException('no storage', 'NoStorage');
    try {
      return await inStore(mode, work);
    } catch (error) {
      if (error.name !== 'InvalidStateError' || attempt > 0) throw error;
      database = null;
    }
  }
}

// Reads the stored files into the folder. A file the page holds and has not kept stays as it
// is; a kept one that the storage no longer has was deleted in another tab.
async function readFolder() {
  if (!database) return;
  const records = await inStore('readonly', (store) => store.getAll());
  const stored = new Set(records.map((record) => record.name));
  for (const [name, file] of folder) if (file.kept && !stored.has(name)) folder.delete(name);
  for (const { name, bytes, saved } of records) {
    if (folder.get(name)?.kept === false) continue;
    folder.set(name, { bytes, saved, kept: true, why: null });
  }
}

// Keeps the folder's file in the browser's storage, or notes why it could not.
async function keepFile(name, file) {
  try {
    await withStore('readwrite', (store) => store.put({ name, bytes: file.bytes, saved: file.saved }, name));
    Object.assign(file, { kept: true, why: null });
    changes?.postMessage('stored');
    askToPersist();
  } catch (error) {
    const why = error.name === 'QuotaExceededError' ? 'full'
      : error.name === 'NoStorage' ? 'none' : 'failed';
    Object.assign(file, { kept: false, why });
  }
  showFolder();
}

// The first time a file is kept: asks the browser to keep the page's storage for good, not
// only while it has room to spare; its refusal is told under the list.
async function askToPersist() {
  if (persistence !== null) return;
  persistence = 'asking';
  try {
    persistence = (await navigator.storage.persisted()) || (await navigator.storage.persist())
      ? 'granted' : 'refused';
  } catch {
    persistence = 'refused';
  }
  showFolder();
}

// Files not kept for want of room, kept now that a deletion has made some.
function keepRefusedFiles() {
  for (const [name, file] of folder) if (file.why === 'full') keepFile(name, file);
}

function waitAtMost(ms, promise) {
  return Promise.race([promise, new Promise((resolve) => setTimeout(resolve, ms))]);
}

async function closeFile(number) {
  const open = openFiles.get(number);
  if (!open) return false;
  openFiles.delete(number);
  await folderRead;
  const file = folderFile(joinedBytes(open.parts));
  folder.set(open.name, file);
  showFolder();
  await waitAtMost(kKeepWaitMs, keepFile(open.name, file));
  return true;
}

async function deleteFile(name) {
  const file = folder.get(name);
  folder.delete(name);
  deleted.set(name, file);
  showFolder();
  if (file.kept) {
    await withStore('readwrite', (store) => store.delete(name)).catch(() => {});
    changes?.postMessage('deleted');
  }
  keepRefusedFiles();
}

// Brings a deleted file back, unless the folder has a file of that name again.
async function undeleteFile(name) {
  const file = deleted.get(name);
  deleted.delete(name);
  if (folder.has(name)) return showFolder();
  folder.set(name, file);
  showFolder();
  if (file.kept) await keepFile(name, file);
}

// A new report is under way: the deletions before it are for good.
function forgetDeleted() {
  if (deleted.size === 0) return;
  deleted.clear();
  showFolder();
}

// Another tab of the page changed the folder: its files are read again.
changes?.addEventListener('message', async () => {
  await readFolder().catch(() => {});
  showFolder();
});

// ---- The list of saved reports, each to download or delete ----

const fileList = document.getElementById('files');
const noReports = document.getElementById('no-reports');
const storageNote = document.getElementById('storage-note');
let downloadUrls = [];

// The name a download gets: the page's folder has no folders, so a "/" or "\" in a file's
// name is part of it, and the download's name has "_" for them.
function downloadName(name) {
  return name.replace(/[/\\]/g, '_');
}

function showFolder() {
  for (const url of downloadUrls) URL.revokeObjectURL(url);
  downloadUrls = [];
  const files = [...folder.entries(), ...deleted.entries()].sort((a, b) => a[1].saved - b[1].saved);
  fileList.replaceChildren(...files.map(([name, file]) =>
    folder.get(name) === file ? fileItem(name, file) : deletedItem(name)));
  noReports.hidden = files.length > 0;
  storageNote.textContent = noStorage
    ? 'Браузер не даёт этой странице хранилища (так бывает в приватном окне): отчёты ' +
      'пропадут, когда страница закроется. Скачайте нужные.'
    : persistence === 'refused'
    ? 'Браузер не обещал хранить отчёты всегда: он может удалить их, когда ему не хватит ' +
      'места, а в приватном окне они пропадут, когда окно закроется. Скачайте нужные.'
    : '';
  storageNote.hidden = storageNote.textContent === '';
}

function fileItem(name, { bytes, why }) {
  const item = document.createElement('li');
  const link = document.createElement('a');
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  downloadUrls.push(url);
  link.href = url;
  link.download = downloadName(name);
  link.dataset.name = name;
  link.dataset.size = String(bytes.length);
  link.textContent = `${name} (${bytes.length} байт)`;
  link.addEventListener('click', () => term.focus());
  item.append(link, itemButton('Удалить', name, deleteFile));
  if (why) {
    const note = document.createElement('p');
    note.className = 'not-kept';
    note.textContent = kNotKept[why];
    item.append(note);
  }
  return item;
}

// A deleted file's place in the list, with the way back.
function deletedItem(name) {
  const item = document.createElement('li');
  item.className = 'deleted';
  const text = document.createElement('span');
  text.textContent = `${name}: удалён`;
  item.append(text, itemButton('Вернуть', name, undeleteFile));
  return item;
}

// A file's button, named for what it does to the file. The focus stays on the file's place:
// once `act` is done, on its other button.
function itemButton(verb, name, act) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = verb;
  button.setAttribute('aria-label', `${verb} ${name}`);
  button.addEventListener('click', async () => {
    await act(name);
    const label = `${folder.has(name) ? 'Удалить' : 'Вернуть'} ${name}`;
    const next = [...fileList.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === label);
    if (next) next.focus();
    else term.focus();
  });
  return button;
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
let blinkRunsKey = '';

// Runs `work` in the next frame, once however often it is asked for before then.
const workForNextFrame = new Set();

function inNextFrame(work) {
  if (workForNextFrame.has(work)) return;
  workForNextFrame.add(work);
  requestAnimationFrame(() => {
    workForNextFrame.delete(work);
    work();
  });
}

// After each write, which reaches the terminal only once it is open (the first screen waits),
// in the frame that the terminal draws it in: the blinking cells' covers and the box's
// scroll, so that the page is laid out once for both.
function afterWrite() {
  inNextFrame(showWritten);
}

function showWritten() {
  updateBlinkCovers();
  followCursor();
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

// ---- The screen's box: in the window, following the cursor ----
// The box is no taller than the part of the window in sight (the visual viewport, which a
// phone's keyboard makes shorter), less the touch keys below it, and scrolls both ways. After
// each write it shows the cursor's cell and as much as fits of what the program wrote since
// the last key, and the page scrolls so that the box and its keys are in the window. The font
// is the user's, smaller only where the window is narrower than half the screen (the
// demonstrations' decimal results and the cursor at the closing prompt lie in one half), or in
// the whole-screen mode than all of it.

const screenBox = document.getElementById('screen-box');
const desk = document.querySelector('.desk');
const touchKeys = document.getElementById('touch-keys');
const pageMain = document.querySelector('main');
const kColumnsInView = 40;
// The screen's padding in the box, and the gap above the touch keys, in CSS pixels.
const kScreenPadding = 8;
const kKeysGap = 8;
let rowsBeforeOutput = null;  // the screen's rows when a key was last typed

function screenRowTexts() {
  const buffer = term.buffer.active;
  return Array.from({ length: term.rows }, (_, y) =>
    buffer.getLine(buffer.baseY + y)?.translateToString(true) ?? '');
}

function noteScreenBeforeOutput() {
  rowsBeforeOutput = screenRowTexts();
}

// The rows and columns that hold text written since the last key, or null.
function writtenSpan() {
  let span = null;
  screenRowTexts().forEach((text, y) => {
    const start = text.search(/\S/);
    if (start < 0 || text === rowsBeforeOutput?.[y]) return;
    span ??= { top: y, bottom: y, left: start, right: text.length - 1 };
    span.bottom = y;
    span.left = Math.min(span.left, start);
    span.right = Math.max(span.right, text.length - 1);
  });
  return span;
}

// The size of a cell and where the cells begin inside the box's scrolled content.
function cellGeometry() {
  const area = screen.querySelector('.xterm-screen').getBoundingClientRect();
  const box = screenBox.getBoundingClientRect();
  return {
    width: area.width / term.cols,
    height: area.height / term.rows,
    left: area.left - box.left - screenBox.clientLeft + screenBox.scrollLeft,
    top: area.top - box.top - screenBox.clientTop + screenBox.scrollTop,
  };
}

// The first cell to show along one axis, `room` cells fitting: the cursor's cell with `margin`
// cells beside it first, then the end of the span written, then its start; of those places,
// the nearest to `current`.
function firstInView(current, room, cursor, margin, start, end) {
  let from = cursor + 1 + margin - room;
  let to = cursor - margin;
  if (from > to) return cursor - (room - 1) / 2;
  if (end !== undefined) {
    from = Math.min(Math.max(end + 1 - room, from), to);
    to = Math.max(Math.min(start, to), from);
  }
  return Math.min(Math.max(current, from), to);
}

// Scrolls the box to the cursor and what was just written, then the page to the box.
function followCursor() {
  if (!term.element) return;
  const cell = cellGeometry();
  const buffer = term.buffer.active;
  const span = writtenSpan();
  const column = firstInView((screenBox.scrollLeft - cell.left) / cell.width,
                             (screenBox.clientWidth - cell.left) / cell.width,
                             buffer.cursorX, 2, span?.left, span?.right);
  const row = firstInView((screenBox.scrollTop - cell.top) / cell.height,
                          (screenBox.clientHeight - cell.top) / cell.height,
                          buffer.cursorY, 0, span?.top, span?.bottom);
  screenBox.scrollLeft = column <= 0 ? 0 : cell.left + column * cell.width;
  screenBox.scrollTop = row <= 0 ? 0 : cell.top + row * cell.height;
  bringIntoWindow(cell);
}

// The part of the window in sight, top and bottom, as the page's elements measure it.
function windowInSight() {
  const view = window.visualViewport;
  const top = view ? view.offsetTop : 0;
  return { top, bottom: top + (view ? view.height : innerHeight) };
}

// Scrolls the page as little as brings the box and its keys into sight, or where they do not
// fit, the cursor's cell.
function bringIntoWindow(cell) {
  const sight = windowInSight();
  let target = desk.getBoundingClientRect();
  if (target.height > sight.bottom - sight.top) {
    const box = screenBox.getBoundingClientRect();
    const top = box.top + screenBox.clientTop + cell.top - screenBox.scrollTop +
      term.buffer.active.cursorY * cell.height;
    target = { top, bottom: top + cell.height };
  }
  let shift = 0;
  if (target.bottom > sight.bottom) shift = target.bottom - sight.bottom;
  if (target.top - shift < sight.top) shift = target.top - sight.top;
  if (Math.abs(shift) >= 1) window.scrollBy(0, shift);
}

// A cell's width and height per pixel of font size, as the terminal shows them (before it
// opens, a monospace font's usual measures).
function cellPerFontPixel() {
  if (!term.element) return { width: 0.6, height: 1.2 };
  const { width, height } = cellGeometry();
  const size = term.options.fontSize;
  return { width: width / size, height: height / size };
}

// Sizes the box to the window in sight and the font to the columns that must fit, then
// follows the cursor again.
function fitScreen() {
  const view = window.visualViewport;
  const sightHeight = view ? view.height * view.scale : innerHeight;
  const keys = touchKeys.offsetHeight > 0 ? touchKeys.offsetHeight + kKeysGap : 0;
  const room = Math.max(sightHeight - keys - 2, 4 * userFontSize);
  screenBox.style.maxHeight = `${room}px`;
  const style = getComputedStyle(pageMain);
  const width = pageMain.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const whole = wholeScreenSwitch.checked;
  for (let attempt = 0; attempt < 3; ++attempt) {
    const cell = cellPerFontPixel();
    let size = Math.min(userFontSize,
                        (width - kScreenPadding) / ((whole ? term.cols : kColumnsInView) * cell.width));
    if (whole) size = Math.min(size, (room - kScreenPadding) / (term.rows * cell.height));
    size = Math.floor(size * 4) / 4;
    if (size === term.options.fontSize) break;
    term.options.fontSize = size;
  }
  followCursor();
}

function queueFit() {
  inNextFrame(fitScreen);
}

addEventListener('resize', queueFit);
window.visualViewport?.addEventListener('resize', queueFit);
wholeScreenSwitch.addEventListener('change', () => {
  remember(kWholeScreenSetting, wholeScreenSwitch.checked);
  fitScreen();
});

// ---- Keys ----

// Whether the key is one that copies in terminals people use: Ctrl+C (with Shift, too) and
// Ctrl+Insert.
function isCopyKey(event) {
  if (!event.ctrlKey || event.altKey || event.metaKey) return false;
  return event.code === 'KeyC' || event.key === 'Insert';
}

// Whether the key pastes as it does elsewhere: Ctrl+V, with Shift too (Shift+Insert and the
// context menu paste already).
function isPasteKey(event) {
  return event.ctrlKey && !event.altKey && !event.metaKey && event.code === 'KeyV';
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
// selected Ctrl+C is the program's key. The pasting keys are left to the browser, whose paste
// the terminal types.
term.attachCustomKeyEventHandler((event) => {
  if (event.key === 'Tab' || isPasteKey(event)) return false;
  if (isCopyKey(event) && term.hasSelection()) {
    if (event.type === 'keydown') copySelection();
    event.preventDefault();
    return false;
  }
  const isBreak = event.key === 'Cancel' || (event.ctrlKey && event.code === 'Pause');
  if (!isBreak) return true;
  if (event.type === 'keydown') typeKeys(Uint8Array.of(kBreakByte));
  event.preventDefault();
  return false;
});

if (navigator.maxTouchPoints > 0 || 'ontouchstart' in window) {
  document.body.classList.add('touch');
}
for (const button of document.querySelectorAll('#touch-keys button')) {
  // Keeps the focus (and a phone's on-screen keyboard) where it was.
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', () => typeKeys(Uint8Array.from(kTouchKeys[button.dataset.key])));
}

// ---- Screen readers ----
// The reader mode's switch comes before the screen; while it is off, the terminal's input
// tells where it is. Turned on, it reads out what the screen shows already, so that the
// prompt is heard without a search.

const readerHint = document.getElementById('reader-hint');
const readerNews = document.getElementById('reader-news');

function showReaderMode() {
  term.options.screenReaderMode = readerSwitch.checked;
  if (!term.textarea) return;
  if (readerSwitch.checked) term.textarea.removeAttribute('aria-describedby');
  else term.textarea.setAttribute('aria-describedby', readerHint.id);
}

readerSwitch.addEventListener('change', () => {
  remember(kReaderModeSetting, readerSwitch.checked);
  showReaderMode();
  readerNews.textContent = readerSwitch.checked
    ? screenRowTexts().filter((row) => row.trim() !== '').join('\n') : '';
});

// ---- The run ----

const screen = document.getElementById('screen');
const ending = document.getElementById('ending');
const endingText = document.getElementById('ending-text');
const endingWhy = document.getElementById('ending-why');
const restart = document.getElementById('restart');

// What each way the program can end on the page means to a learner, and what to do.
const kEndings = {
  0: ['Программа завершена (код 0).', ''],
  2: ['Программа остановлена ошибкой выполнения (код 2).',
      'Файл отчёта пропал, пока программа дописывала его: его удалили, может быть, в другой ' +
      'вкладке. Начните заново и сохраните отчёт ещё раз.'],
  5: ['Программа остановлена ошибкой выполнения (код 5).',
      'В файл с таким именем писать нельзя: «.» и «..» означают папку, а не файл. Начните ' +
      'заново и введите другое имя, например otchet.txt.'],
  101: ['Программа остановлена ошибкой выполнения (код 101).',
        'Файл не поместился: места для него не хватило. Скачайте нужные отчёты, удалите ' +
        'лишние и начните заново.'],
  106: ['Программа остановлена ошибкой выполнения (код 106).',
        'Число записано с ошибкой: в нём есть знак, которого не бывает в целом числе (буква, ' +
        'точка, запятая), или оно слишком велико. Начните заново и введите целые числа ' +
        'цифрами, через пробел, например 5 7.'],
  162: ['Программа остановлена ошибкой выполнения (код 162).',
        'Браузер не смог записать файл. Скачайте нужные отчёты и начните заново; если ошибка ' +
        'повторится, обновите страницу.'],
  255: ['Программа прервана клавишами Ctrl-Break (код 255).',
        'Так её останавливают Ctrl-Break и Ctrl-\\. Чтобы продолжить, начните заново.'],
};

function describeEnd(status) {
  return kEndings[status] ?? [`Программа остановлена ошибкой выполнения (код ${status}).`,
                              'Начните заново.'];
}

function showEnd(status) {
  running = false;
  dropTypedKeys();
  ending.dataset.status = String(status);
  [endingText.textContent, endingWhy.textContent] = describeEnd(status);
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
  endingWhy.textContent = '';
  clearBlinkCovers();
  if (term.element) term.reset();  // a terminal not yet opened is fresh
  dropTypedKeys();
  rowsBeforeOutput = null;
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

restart.addEventListener('click', startProgram);
// A click beside the hidden restart button, as a fast second click is, leaves the focus
// where it was.
ending.addEventListener('mousedown', (event) => {
  if (running) event.preventDefault();
});

const folderRead = openDatabase().then((opened) => {
  database = opened;
  noStorage = !opened;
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
    showStartFailure(error instanceof StartFailure ? error.message
      : `Программа не запустилась: ${error.message}`);
    return;
  }
  await startProgram();
  fitScreen();
  term.open(screen);
  term.textarea.setAttribute('enterkeyhint', 'enter');
  term.textarea.setAttribute('autocomplete', 'off');
  showReaderMode();
  term.focus();
  showFirstScreen();
  queueFit();  // measured now that the terminal shows its cells
}
startPage();
