// Fitting the screen's box to the window, and following the cursor. The box is no taller than
// the part of the window in sight (the visual viewport, which a phone's keyboard makes
// shorter), less the touch keys below it, and scrolls both ways. After each write it shows
// the cursor's cell and as much as fits of what the program wrote since the last key, and the
// page scrolls so that the box and its keys are in the window. The font is the user's (1rem
// in CSS pixels: zoom and the browser's font size enlarge the screen, which keeps its 80 by 25
// cells), smaller only where the window is narrower than half the screen (the demonstrations'
// decimal results and the cursor at the closing prompt lie in one half), or in the
// whole-screen mode than all of it.
import { remember, remembered } from './storage.js';

const kWholeScreenSetting = 'dopkod.wholeScreen';
const wholeScreenSwitch = document.getElementById('whole-screen');

// The user's font size, in CSS pixels: the screen's font where the window has room.
const userFontSize = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;

const screenBox = document.getElementById('screen-box');
const desk = document.querySelector('.desk');
const pageMain = document.querySelector('main');
const kColumnsInView = 40;
// The screen's padding in the box, in CSS pixels.
const kScreenPadding = 8;
let term = null;
// What the page keeps in the window in place of the screen once the program has ended: the
// first of these groups of elements that fits, or else the top of the last.
let heldInView = null;
let rowsBeforeOutput = null;  // the screen's rows when a key was last typed
// Until then (performance.now()) the page does not scroll: see keepStill.
let stillUntil = 0;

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

// Fits the box of `terminal`'s screen to the window from now on, as it changes size and as
// the whole-screen switch asks.
function startFitting(terminal) {
  term = terminal;
  addEventListener('resize', queueFit);
  window.visualViewport?.addEventListener('resize', queueFit);
  wholeScreenSwitch.addEventListener('change', () => {
    remember(kWholeScreenSetting, wholeScreenSwitch.checked);
    fitScreen();
  });
}

// The screen's rows as text, trailing blanks aside.
function screenRowTexts() {
  const buffer = term.buffer.active;
  return Array.from({ length: term.rows }, (_, y) =>
    buffer.getLine(buffer.baseY + y)?.translateToString(true) ?? '');
}

// A key is typed: what the screen shows now is not new.
function noteScreenBeforeOutput() {
  rowsBeforeOutput = screenRowTexts();
}

// A fresh screen: everything on it is new.
function forgetScreenBeforeOutput() {
  rowsBeforeOutput = null;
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
  const area = term.element.querySelector('.xterm-screen').getBoundingClientRect();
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

// From now on the page keeps `groups` of elements in the window (the first group that fits,
// or else the top of the last) in place of the screen and its keys; null gives the screen its
// place back.
function holdInView(groups) {
  heldInView = groups;
  if (heldInView && term.element) bringIntoWindow(cellGeometry());
}

// The top and bottom of the elements taken together.
function spanOf(elements) {
  const boxes = elements.map((element) => element.getBoundingClientRect());
  return { top: Math.min(...boxes.map((box) => box.top)),
           bottom: Math.max(...boxes.map((box) => box.bottom)) };
}

// What the page is to show: the box and its keys, or where they do not fit, the cursor's cell;
// or what is held in view instead.
function windowTarget(cell, sight) {
  const room = sight.bottom - sight.top;
  for (const group of heldInView ?? [[desk]]) {
    const target = spanOf(group);
    if (target.bottom - target.top <= room) return target;
  }
  if (heldInView) {
    const { top } = spanOf(heldInView.at(-1));
    return { top, bottom: top + room };
  }
  const box = screenBox.getBoundingClientRect();
  const top = box.top + screenBox.clientTop + cell.top - screenBox.scrollTop +
    term.buffer.active.cursorY * cell.height;
  return { top, bottom: top + cell.height };
}

// The page scrolls to nothing for `ms`, then to what it is to show: the second click or tap of
// a double one that started the program again lands where the first did, not on what a
// scroll would bring under it.
function keepStill(ms) {
  stillUntil = performance.now() + ms;
  setTimeout(() => inNextFrame(followCursor), ms);
}

// The page scrolls again at once: a key is typed, or the program has ended.
function moveAgain() {
  stillUntil = 0;
}

// Scrolls the page as little as brings its target into sight.
function bringIntoWindow(cell) {
  if (performance.now() < stillUntil) return;
  const sight = windowInSight();
  const target = windowTarget(cell, sight);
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

// The height of the part of the window in sight, in CSS pixels.
function sightHeight() {
  const view = window.visualViewport;
  return view ? view.height * view.scale : innerHeight;
}

// Sizes the box to the window in sight and the font to the columns that must fit, then
// follows the cursor again.
function fitScreen() {
  // What the desk holds below the box: the touch keys and the line on the saved report.
  const below = desk.offsetHeight - screenBox.offsetHeight;
  const room = Math.max(sightHeight() - below - 2, 4 * userFontSize);
  screenBox.style.maxHeight = `${room}px`;
  const style = getComputedStyle(pageMain);
  fitFont(pageMain.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight), room);
  followCursor();
}

// Before the terminal opens, the font where the window may be too narrow for the user's size,
// or the whole screen is to fit: a window wide and tall enough for that tells it by a media
// query, which needs no layout of the page, so that the first frame lays it out only once.
// The page's padding is the style sheet's (0.5rem each side, none on a narrow window);
// fitScreen measures it all once the terminal is open.
function fitFontBeforeOpen() {
  const cell = cellPerFontPixel();
  const columns = wholeScreenSwitch.checked ? term.cols : kColumnsInView;
  const width = columns * cell.width * userFontSize + kScreenPadding + userFontSize;
  const height = wholeScreenSwitch.checked ? term.rows * cell.height * userFontSize + kScreenPadding : 0;
  if (matchMedia(`(min-width: ${width}px) and (min-height: ${height}px)`).matches) return;
  const padding = innerWidth > 40 * userFontSize ? userFontSize : 0;
  fitFont(innerWidth - padding, innerHeight);
}

// Sets the font to fit the columns that must fit into `width`, and in the whole-screen mode
// all the rows into `room` (CSS pixels); the user's size where they fit.
function fitFont(width, room) {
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
}

// Sets the whole-screen switch as it was last left, once the first frame is on its way, and
// fits the screen to it.
function recallWholeScreen() {
  wholeScreenSwitch.checked = remembered(kWholeScreenSetting);
  if (wholeScreenSwitch.checked) fitScreen();
}

// Fits the screen in the next frame.
function queueFit() {
  inNextFrame(fitScreen);
}

export {
  userFontSize, inNextFrame, startFitting, screenRowTexts, noteScreenBeforeOutput,
  forgetScreenBeforeOutput, followCursor, fitScreen, fitFontBeforeOpen, queueFit, holdInView, keepStill,
  moveAgain, recallWholeScreen,
};
