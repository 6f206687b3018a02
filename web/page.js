// The page: the program's 80 by 25 screen in a browser terminal, the keys a phone lacks, the
// program's folder of report files kept in the browser's storage, and how the program ended
// with a way to start it again.
//
// The program is the same C++ as on a terminal, compiled to WebAssembly; it reaches the page
// only through the functions of `page` below (its device and file system import them) and
// tells its end through `onExit`. Beside this module: `storage.js` (the switches remembered
// and the program's folder, kept in the browser), `reports.js` (the folder's list),
// `blink.js` (blinking cells and the page's motion) and `fitting.js` (the screen's box in the
// window, following the cursor).
import { Terminal } from './xterm.mjs';
import startDopkod from './dopkod.js';
import {
  clearBlinkCovers, recallSteady, showRunning, startBlinking, updateBlinkCovers,
} from './blink.js';
import {
  fitFontBeforeOpen, followCursor, forgetScreenBeforeOutput, holdInView, inNextFrame, keepStill,
  moveAgain, noteScreenBeforeOutput, queueFit, recallWholeScreen, screenRowTexts, startFitting,
  userFontSize,
} from './fitting.js';
import { listReports } from './reports.js';
import {
  appendToFile, closeFile, createFile, finishWriting, joinedBytes, openFile, readStoredFolder,
  remember, remembered,
} from './storage.js';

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

// What the page remembers between visits of the reader mode's switch.
const kReaderModeSetting = 'dopkod.readerMode';
const readerSwitch = document.getElementById('reader-mode');

Terminal.strings.promptLabel = 'Ввод для программы';
Terminal.strings.tooMuchOutput =
  'Слишком много текста, чтобы прочесть его сразу: читайте строки экрана по одной';

// The font is the user's own size: fitScreen makes it smaller only where the window is too
// narrow for half the screen, or for all of it in the whole-screen mode.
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
startBlinking(term, kColours);
startFitting(term);

const encoder = new TextEncoder();
// Key bytes typed and not yet read by the program: chunks as they came, the first read from
// `typedAt` on. A paste of any length is one chunk, never spread into an argument list.
let typed = [];
let typedAt = 0;
let keyWaiter = null;  // resolves the program's pending read, if any
let breakWaiter = null;  // ends the program's wait for the page, if any, when the break comes
let running = false;
let startedAt = -Infinity;  // when the program was last started again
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
  startedAt = -Infinity;  // a tap after a key is no second tap of the start's double tap
  releaseEndingPlace();
  announceWritten();
  typed.push(bytes);
  noteScreenBeforeOutput();
  if (keyWaiter) keyWaiter();
  if (breakWaiter && bytes.includes(kBreakByte)) breakWaiter();
}

// The page's answer to the program's wait for it, or the break's where the break is typed
// first: the program takes the break at once, as a terminal's waiting call gives way to it.
const kBrokenWait = 'break';

function waitOrBreak(promise) {
  const broken = new Promise((resolve) => {
    breakWaiter = () => resolve(kBrokenWait);
  });
  return Promise.race([promise, broken]).finally(() => {
    breakWaiter = null;
  });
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
    // The program waits for the learner: it has finished the reports it was writing.
    finishWriting();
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
      readOutWritten();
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
    return createFile(name);
  },
  // Opens the existing file `name` to write at its end; its number, or -1 when there is none.
  openFile(name) {
    return openFile(name);
  },
  // Adds the bytes (the array is ours) at the end of the open file `number`.
  appendToFile(number, bytes) {
    appendToFile(number, bytes);
  },
  // Closes the open file `number`, which the page then holds as written so far: a promise,
  // kept once the page has tried to keep the file in the browser's storage too, of 'closed',
  // 'not open', or 'break' where the break was typed during the wait.
  closeFile(number) {
    return waitOrBreak(closeFile(number).then((open) => (open ? 'closed' : 'not open')));
  },
};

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
const touchKeys = [...document.querySelectorAll('#touch-keys button')];
// A tap this soon after a start again, with no key typed since, is the second tap of a double
// tap that started it (on the restart button, which the page then scrolls from, or on Enter):
// it types nothing.
const kDoubleTapMs = 500;
for (const button of touchKeys) {
  // Keeps the focus (and a phone's on-screen keyboard) where it was.
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', () => tapTouchKey(button.dataset.key));
}

// While the program runs a touch key types its key; once it has ended, Enter starts it again,
// as the restart button does, and the other keys are shown as not available.
function tapTouchKey(key) {
  if (performance.now() - startedAt < kDoubleTapMs) return;
  if (running) typeKeys(Uint8Array.from(kTouchKeys[key]));
  else if (key === 'enter' && 'status' in ending.dataset) startAgain();
}

// Shows the touch keys other than Enter as available while the program runs, and as not
// available (to screen readers too) while it does not; Enter is then named for what it does.
function offerTouchKeys(runs) {
  for (const button of touchKeys) {
    if (button.dataset.key === 'enter') {
      if (runs) button.removeAttribute('aria-label');
      else button.setAttribute('aria-label', 'Enter: начать заново');
      continue;
    }
    button.disabled = !runs;
    button.setAttribute('aria-disabled', String(!runs));
  }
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

// The program waits for a key, or a key comes: a screen reader hears what the program wrote
// before it now, as one announcement. The terminal itself reads out at most once a second, so
// that the answer to a quick key would otherwise run on from what came before it (the closing
// line into the next pass's first prompt). Its reader is the pinned library's own, reached by
// its inner name.
function readOutWritten() {
  if (readerSwitch.checked && !firstScreen) term.write('', announceWritten);
}

function announceWritten() {
  if (readerSwitch.checked) term._core?._accessibilityManager?.value?._announceCharacters?.();
}

// Shows the reader mode as the switch now says, reading out the screen where it is on.
function followReaderSwitch() {
  showReaderMode();
  readerNews.textContent = readerSwitch.checked
    ? screenRowTexts().filter((row) => row.trim() !== '').join('\n') : '';
}

readerSwitch.addEventListener('change', () => {
  remember(kReaderModeSetting, readerSwitch.checked);
  followReaderSwitch();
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

// The program has ended: told once the terminal has taken all that the program wrote.
function programEnded(status) {
  running = false;
  finishWriting();
  term.write('', () => showEnd(status));
}

function showEnd(status) {
  dropTypedKeys();
  releaseEndingPlace();
  ending.dataset.status = String(status);
  [endingText.textContent, endingWhy.textContent] = describeEnd(status);
  showRunning(false);
  offerTouchKeys(false);
  // What the end means and the way to start again, in the window whatever its size: all of
  // the ending where it fits, or else the explanation and the button, or the explanation.
  holdInView([[ending], [endingWhy, restart], [endingWhy]]);
  restart.focus({ preventScroll: true });
}

let starting = false;

// From a start until the next key, the ending keeps the place it had, however long its
// explanation was: the second click of a double click on the restart button (or the second
// tap) lands inside it, not on the reports that would move up under it. So does the page's
// scroll, for the time of a double tap (keepStill); a key or the next end lets both go.
function holdEndingPlace() {
  ending.style.minHeight = `${ending.getBoundingClientRect().height}px`;
}

function releaseEndingPlace() {
  ending.style.minHeight = '';
  moveAgain();
}

// Starts a fresh instance of the program on a fresh screen: all its storage zero. Once per
// activation: a start while a run goes on is no start.
async function startProgram() {
  if (running || starting) return;
  starting = true;
  if ('status' in ending.dataset) holdEndingPlace();
  delete ending.dataset.status;
  endingText.textContent = 'Программа работает.';
  endingWhy.textContent = '';
  clearBlinkCovers();
  if (term.element) term.reset();  // a terminal not yet opened is fresh
  dropTypedKeys();
  forgetScreenBeforeOutput();
  holdInView(null);
  running = true;
  showRunning(true);
  offerTouchKeys(true);
  term.focus();
  // For tools (the benchmark): the running program's module, read-only.
  window.dopkod = await startDopkod({
    page,
    onExit: programEnded,
    instantiateWasm(imports, done) {
      compiled.then((module) => WebAssembly.instantiate(module, imports)).then(done);
      return {};
    },
  });
  starting = false;
}

// Starts the program again once it has ended, noting when for the second tap of a double tap.
function startAgain() {
  if (running) return;
  startedAt = performance.now();
  keepStill(kDoubleTapMs);
  startProgram();
}

restart.addEventListener('click', startAgain);
// A click beside the hidden restart button, as a fast second click is, leaves the focus
// where it was.
ending.addEventListener('mousedown', (event) => {
  if (running) event.preventDefault();
});

listReports(term);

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

// Puts the program's first screen on the terminal in the task that opens it, so that the
// terminal's first frame shows it. The terminal takes in a write at once, not on a later task,
// when it comes right after input (here none: no key reaches the program), and only then.
function showFirstScreen() {
  term.input('', true);
  term.write(joinedBytes(firstScreen), afterWrite);
  firstScreen = null;
}

// The program starts before the terminal opens, and its first screen comes once the terminal
// is open, so that the terminal's first frame shows it; the focus follows.
async function startPage() {
  try {
    await compiled;
  } catch (error) {
    showStartFailure(error instanceof StartFailure ? error.message
      : `Программа не запустилась: ${error.message}`);
    offerTouchKeys(false);
    afterFirstFrame();
    return;
  }
  await startProgram();
  fitFontBeforeOpen();
  term.open(screen);
  term.textarea.setAttribute('enterkeyhint', 'enter');
  term.textarea.setAttribute('autocomplete', 'off');
  showReaderMode();
  showFirstScreen();
  queueFit();  // measured now that the terminal shows its cells
  // The focus draws the cursor's row again: in the frame after the first, which it need not
  // wait for.
  inNextFrame(() => term.focus());
  // A tab not in sight draws no frame: there it comes at once.
  if (document.visibilityState === 'visible') inNextFrame(() => setTimeout(afterFirstFrame, 0));
  else setTimeout(afterFirstFrame, 0);
}

// What the first frame need not wait for: the switches as they were last left (the browser's
// first look at its local storage costs a few milliseconds), and the stored reports.
function afterFirstFrame() {
  recallSteady();
  recallWholeScreen();
  readerSwitch.checked = remembered(kReaderModeSetting);
  if (readerSwitch.checked) followReaderSwitch();
  readStoredFolder();
}
startPage();
