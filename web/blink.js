// Blinking cells. The terminal keeps the blink attribute but does not show it: each run of
// blinking cells gets a cover in its background colour that the style sheet shows half the
// time, or never where the page is steady: where the user asks for less motion, by the
// system's setting or the page's switch, and once the program has ended.
import { remember, remembered } from './storage.js';

const kSteadySetting = 'dopkod.steady';
const steadySwitch = document.getElementById('steady');
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

let term = null;
let colours = [];  // the terminal's 16 colours, in its order
let programRunning = false;
let blinkCovers = [];
let blinkRunsKey = '';

// Makes the blinking cells of `terminal` blink, its palette `palette` (16 colours in the
// terminal's order), and keeps the page's motion as the switch and the system ask.
function startBlinking(terminal, palette) {
  term = terminal;
  colours = palette;
  steadySwitch.addEventListener('change', () => {
    remember(kSteadySetting, steadySwitch.checked);
    showMotion();
  });
  reducedMotion.addEventListener('change', showMotion);
}

function cellBackground(cell) {
  return cell.isBgPalette() ? colours[cell.getBgColor()] : colours[0];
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

// Covers the screen's blinking cells, where they changed since the last look.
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

// Takes every cover away, for a fresh screen.
function clearBlinkCovers() {
  for (const disposable of blinkCovers) disposable.dispose();
  blinkCovers = [];
  blinkRunsKey = '';
}

// Whether the program runs: once it has ended, the page is steady.
function showRunning(running) {
  programRunning = running;
  showMotion();
}

// Sets the switch as it was last left, once the first frame is on its way.
function recallSteady() {
  steadySwitch.checked = remembered(kSteadySetting);
  showMotion();
}

function showMotion() {
  const steady = steadySwitch.checked || reducedMotion.matches || !programRunning;
  document.body.classList.toggle('steady', steady);
  term.options.cursorBlink = !steady;
}

export { startBlinking, updateBlinkCovers, clearBlinkCovers, showRunning, recallSteady };
