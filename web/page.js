// The page: the program's 80 by 25 screen in a browser terminal, the keys a phone lacks, the
// report files to download, and how the program ended with a way to start it again.
//
// The program is the same C++ as on a terminal, compiled to WebAssembly; it reaches the page
// only through the four functions of `page` below (its device and file system import them)
// and tells its end through `onExit`.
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
const kColours = [
  kPalette.black, kPalette.red, kPalette.green, kPalette.yellow,
  kPalette.blue, kPalette.magenta, kPalette.cyan, kPalette.white,
  kPalette.brightBlack, kPalette.brightRed, kPalette.brightGreen, kPalette.brightYellow,
  kPalette.brightBlue, kPalette.brightMagenta, kPalette.brightCyan, kPalette.brightWhite,
];

// The bytes a terminal sends for the keys of the touch row; Ctrl-Break is the break byte.
const kTouchKeys = { esc: [0x1b], enter: [0x0d], backspace: [0x7f], break: [0x1c] };
const kBreakByte = 0x1c;

const term = new Terminal({
  cols: 80,
  rows: 25,
  scrollback: 0,
  fontSize: 16,
  fontFamily: 'monospace',
  theme: { ...kPalette, foreground: kPalette.white, background: kPalette.black,
           cursor: kPalette.white },
  cursorStyle: 'underline',
  cursorBlink: true,
  allowProposedApi: true,  // decorations, for blinking cells
});
// For tools and tests: read-only.
window.term = term;

const encoder = new TextEncoder();
let keys = [];        // key bytes typed and not yet read by the program
let keyWaiter = null;  // resolves the program's pending read, if any
let running = false;

// The keys as a terminal sends them, to the program's reads.
function typeKeys(bytes) {
  if (!running) return;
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
    term.write(bytes, scheduleBlinkUpdate);
  },
  // Forgets the keys typed and not yet read.
  dropKeys() {
    keys = [];
  },
  // The file `name` was closed holding `bytes` (code page 866): offers it for download.
  offerFile(name, bytes) {
    offerDownload(name, bytes);
  },
};

// ---- Blinking cells ----
// The terminal keeps the blink attribute but does not show it: each run of blinking cells
// gets a cover in its background colour that the style sheet shows half the time.

let blinkCovers = [];
let blinkUpdateQueued = false;
let blinkRunsKey = '';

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

// ---- Report files ----

const fileList = document.getElementById('files');
const offered = new Map();  // name -> { item, link }

function offerDownload(name, bytes) {
  let entry = offered.get(name);
  if (!entry) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    item.append(link);
    fileList.append(item);
    entry = { item, link };
    offered.set(name, entry);
  }
  if (entry.link.href) URL.revokeObjectURL(entry.link.href);
  entry.link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  entry.link.download = name;
  entry.link.dataset.size = String(bytes.length);
  entry.link.textContent = `${name} (${bytes.length} байт)`;
}

function clearDownloads() {
  for (const { item, link } of offered.values()) {
    URL.revokeObjectURL(link.href);
    item.remove();
  }
  offered.clear();
}

// ---- Keys ----

term.onData((data) => typeKeys(encoder.encode(data)));
// Ctrl-Break (Ctrl with Pause/Break) is the break, as Ctrl-\ is; Tab leaves the terminal, so
// that the keyboard alone reaches the page's controls (the program ignores Tab in its lines).
term.attachCustomKeyEventHandler((event) => {
  if (event.key === 'Tab') return false;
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

document.getElementById('reader-mode').addEventListener('change', (event) => {
  term.options.screenReaderMode = event.target.checked;
});

// ---- The screen's size: 80 by 25 cells, the font scaled to fit the window ----

const screen = document.getElementById('screen');

// Scales the font so that the screen fills the window's width, or its height where that is
// less; the terminal rounds its cells, so the fit is checked again on the next frame.
function fitFont(tries = 4) {
  const cells = screen.querySelector('.xterm-screen');
  if (!cells || tries === 0) return;
  const box = cells.getBoundingClientRect();
  if (box.width === 0) return;
  const otherHeight = document.querySelector('main').getBoundingClientRect().height - box.height;
  const scale = Math.min((document.documentElement.clientWidth - 24) / box.width,
                         (window.innerHeight - otherHeight - 8) / box.height);
  const size = Math.max(4, Math.floor(term.options.fontSize * scale * 4) / 4);
  if (size === term.options.fontSize) return;
  term.options.fontSize = size;
  requestAnimationFrame(() => fitFont(tries - 1));
}

// ---- The run ----

const ending = document.getElementById('ending');
const endingText = document.getElementById('ending-text');
const restart = document.getElementById('restart');
const compiled = WebAssembly.compileStreaming(fetch(new URL('dopkod.wasm', import.meta.url)));

function describeEnd(status) {
  if (status === 0) return 'Программа завершена (код 0).';
  if (status === 255) return 'Программа прервана клавишами Ctrl-Break (код 255).';
  return `Программа остановлена ошибкой выполнения (код ${status}).`;
}

function showEnd(status) {
  running = false;
  keys = [];
  ending.dataset.status = String(status);
  endingText.textContent = describeEnd(status);
  ending.hidden = false;
  restart.focus();
}

// Starts a fresh instance of the program on a fresh screen: all its storage zero.
async function startProgram() {
  ending.hidden = true;
  delete ending.dataset.status;
  clearBlinkCovers();
  clearDownloads();
  term.reset();
  keys = [];
  running = true;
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
term.open(screen);
fitFont();
window.addEventListener('resize', () => fitFont());
startProgram();
