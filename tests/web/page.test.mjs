// The page in a real Chromium: the program's screen read from the terminal's buffer (text,
// colours, blink, cursor), its keys typed as the terminal sends them, the report file as the
// page offers it, and the end of the program as the page shows it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  noteFrames, useBrowserAndFolder,
  answer, closePage, kPrompts, kReport57, kRows57, nextPass, openPage as openTab, passOf57,
  savedReports, screenRows, singlePage, typeLine, waitForEnd, waitForText,
} from './browser.mjs';

const kFirstPrompt = kPrompts.first;
const kSecondPrompt = kPrompts.second;
const kSaveQuestion = kPrompts.save;
const kNamePrompt = kPrompts.name;
const kClosing = kPrompts.closing;

const kStage57 = kRows57;
const kClosingRows = [['', 14], [kPrompts.restart, 14], [kClosing, 14]];

const shared = useBrowserAndFolder();

function openPage(viewport) {
  return openTab(shared.browser, shared.base, { viewport });
}

test('the terminal\'s first frame shows the first prompt, from a server and from the single file', async () => {
  for (const address of [shared.base, singlePage]) {
    const context = await shared.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(noteFrames, '');
    await page.goto(address);
    await page.waitForFunction(() => window.firstFrameRow !== undefined);
    assert.equal(await page.evaluate(() => window.firstFrameRow), kFirstPrompt, address);
    await closePage(page);
  }
});

// Cell facts at 1-based column and row: the PC colours of the foreground and the background
// (the terminal's palette orders the colours red before blue), and blink.
function cellAt(page, column, row) {
  return page.evaluate((x, y) => {
    const kPcColour = [0, 4, 2, 6, 1, 5, 3, 7];
    const pc = (index) => (index & 8) | kPcColour[index & 7];
    const buffer = window.term.buffer.active;
    const cell = buffer.getLine(buffer.baseY + y).getCell(x);
    return {
      foreground: cell.isFgDefault() ? 7 : pc(cell.getFgColor()),
      background: cell.isBgDefault() ? 0 : pc(cell.getBgColor()),
      blink: cell.isBlink() !== 0,
    };
  }, column - 1, row - 1);
}

function cursorAt(page) {
  return page.evaluate(() => {
    const buffer = window.term.buffer.active;
    return { column: buffer.cursorX + 1, row: buffer.cursorY + 1 };
  });
}

// The rows from `first` on, each with its text and the colour of its first character shown.
async function expectRows(page, rows, first = 1) {
  const screen = await screenRows(page);
  for (const [i, [text, colour]] of rows.entries()) {
    const row = first + i;
    assert.equal(screen[row - 1].trimEnd(), text, `row ${row}`);
    const column = text.search(/\S/) + 1;
    if (column === 0) continue;
    const cell = await cellAt(page, column, row);
    assert.equal(cell.foreground, colour, `colour of row ${row}`);
    assert.equal(cell.blink, false, `blink in row ${row}`);
  }
}

// The 32 digits of a demonstration row in light red, the decimal line after them light green.
async function expectDecimalLineColours(page, row) {
  assert.equal((await cellAt(page, 32, row)).foreground, 12);
  assert.equal((await cellAt(page, 35, row)).foreground, 10);
}

// Waits until the 1-based `row` reads `text`, blanks after it aside.
function waitForRow(page, row, text) {
  return page.waitForFunction((y, wanted) =>
    window.term.buffer.active.getLine(y).translateToString().trimEnd() === wanted, {}, row - 1, text);
}

test('the worked pass: the saving pass\'s 22 rows, the blinking warning, the report to download', async () => {
  const page = await openPage();
  await passOf57(page, 'отчёт.txt');
  await expectRows(page, [
    [kFirstPrompt, 10], ['5 7', 10], [kSecondPrompt, 10], ['-5 -7', 10],
    ['Ввод данных завершен!', 14], [kSaveQuestion, 14], ['1', 14], [kNamePrompt, 10],
  ]);
  const screen = await screenRows(page);
  assert.equal(screen[8].trimEnd(), 'Внимание! Если указанный файл уже существует,');
  assert.equal(screen[9].trimEnd(), 'то информация в нем будет уничтожена!');
  for (const row of [9, 10]) {
    for (const column of [1, 18]) {
      assert.deepEqual(await cellAt(page, column, row), { foreground: 13, background: 0, blink: true });
    }
  }
  await expectRows(page, [['отчёт.txt', 10]], 11);
  await expectRows(page, [...kStage57, ...kClosingRows], 12);
  await expectDecimalLineColours(page, 15);
  await expectDecimalLineColours(page, 19);
  assert.deepEqual(await cursorAt(page), { column: 36, row: 22 }, 'right after "Esc"');
  // The page makes the blinking cells blink: one cover over each of the two rows.
  await page.waitForFunction(() => document.querySelectorAll('.blink-cover').length === 2);

  const link = await page.$eval('#files a', (a) => ({ name: a.download, size: a.dataset.size }));
  assert.deepEqual(link, { name: 'отчёт.txt', size: '158' });
  const bytes = await page.$eval('#files a', async (a) =>
    Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer())));
  assert.deepEqual(Buffer.from(bytes), kReport57);

  await page.evaluate(() => window.term.input('\x1b'));
  const end = await waitForEnd(page);
  assert.equal(end.status, 0);
  assert.match(end.text, /код 0/);
  await closePage(page);
});

test('a rejection pass, the 18 rows of a pass without saving, and Enter for a new pass', async () => {
  const page = await openPage();
  await answer(page, kFirstPrompt, '31001 7');
  await answer(page, kSecondPrompt, '-5 -7');
  await waitForText(page, 'Ошибка ввода! Повторите ввод!');
  await expectRows(page, [['Ввод данных завершен!', 14], ['Ошибка ввода! Повторите ввод!', 12]], 5);
  await typeLine(page, 'thrown away');
  await waitForRow(page, 2, '');
  await expectRows(page, [[kFirstPrompt, 10], ['', 0], ['', 0], ['', 0], ['', 0], ['', 0], ['', 0]]);

  await answer(page, kFirstPrompt, '5 7');
  await answer(page, kSecondPrompt, '-5 -7');
  await answer(page, kSaveQuestion, '2');
  await waitForText(page, kClosing);
  await expectRows(page, [
    [kFirstPrompt, 10], ['5 7', 10], [kSecondPrompt, 10], ['-5 -7', 10],
    ['Ввод данных завершен!', 14], [kSaveQuestion, 14], ['2', 14],
    ...kStage57, ...kClosingRows, ['', 0],
  ]);
  await expectDecimalLineColours(page, 11);
  await expectDecimalLineColours(page, 15);
  assert.deepEqual(await cursorAt(page), { column: 36, row: 18 });
  assert.equal(await page.$$eval('#files a', (links) => links.length), 0, 'no report offered');

  await page.evaluate(() => window.term.input('\r'));
  await page.waitForFunction((closing) => {
    const buffer = window.term.buffer.active;
    return buffer.getLine(2).translateToString().trim() === '' &&
        !buffer.getLine(17).translateToString().includes(closing);
  }, {}, kClosing);
  await expectRows(page, [[kFirstPrompt, 10], ...Array(24).fill(['', 0])]);
  assert.equal((await cellAt(page, 60, 20)).background, 0);
  assert.equal(await page.$eval('#ending', (e) => 'status' in e.dataset), false, 'still running');
  await closePage(page);
});

// From the program's "^C" on, the terminal takes what the program writes only a task later, as
// a busy terminal does; the fourth row as it was when the page told the end is noted
// (`window.rowAtEnd`).
function holdTerminalAfterBreak(page) {
  return page.evaluate(() => {
    const write = window.term.write.bind(window.term);
    const decoder = new TextDecoder();
    const held = [];
    window.term.write = (data, done) => {
      held.push([data, done]);
      if (!(typeof data === 'string' ? data : decoder.decode(data)).includes('^C')) return;
      setTimeout(() => {
        window.term.write = write;
        for (const [bytes, callback] of held) write(bytes, callback);
      }, 0);
    };
    window.rowAtEnd = undefined;
    const ending = document.getElementById('ending');
    new MutationObserver((_, observer) => {
      if (!('status' in ending.dataset)) return;
      window.rowAtEnd = window.term.buffer.active.getLine(3).translateToString(true);
      observer.disconnect();
    }).observe(ending, { attributes: true });
  });
}

test('the break, by Ctrl-\\ and by Ctrl-Break, ends with status 255, with no error reported; the page starts afresh', async () => {
  const page = await openPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  for (const [name, keys] of [['Ctrl-\\', ['Control', 'Backslash']], ['Ctrl-Break', ['Control', 'Pause']]]) {
    await typeLine(page, '5 7');
    await waitForText(page, kSecondPrompt);
    await page.evaluate(() => window.term.input('-12'));
    await waitForText(page, '-12');
    await holdTerminalAfterBreak(page);
    await page.focus('.xterm-helper-textarea');
    await page.keyboard.down(keys[0]);
    await page.keyboard.press(keys[1]);
    await page.keyboard.up(keys[0]);
    const end = await waitForEnd(page);
    assert.equal(end.status, 255, name);
    assert.match(end.text, /Ctrl-Break/);
    assert.equal(await page.evaluate(() => window.rowAtEnd), '-12^C', `${name}: drawn before the end is told`);
    const screen = await screenRows(page);
    assert.equal(screen[3].trimEnd(), '-12^C', name);
    assert.deepEqual(await cursorAt(page), { column: 1, row: 5 });

    await page.click('#restart');
    await waitForText(page, kFirstPrompt);
    const fresh = await screenRows(page);
    assert.deepEqual(fresh.slice(1).map((r) => r.trim()), Array(24).fill(''), 'a fresh screen');
    assert.equal((await cellAt(page, 1, 1)).foreground, 10);
  }
  assert.deepEqual(errors, []);
  await closePage(page);
});

test('a run-time error shows its message on the screen, and beside it its code and what to do', async () => {
  const page = await openPage();
  // Each case: the lines typed, the row that shows the last of them, the code, what it means.
  const cases = [
    ['the folder\'s own name', [[kFirstPrompt, '5 7'], [kSecondPrompt, '-5 -7'], [kSaveQuestion, '1'],
                                 [kNamePrompt, '.']], 11, 5, /«\.» и «\.\.» означают папку/],
    ['a letter in a number', [[kFirstPrompt, '12a 7']], 2, 106, /^Число записано с ошибкой/],
  ];
  for (const [name, lines, lastRow, code, why] of cases) {
    for (const [prompt, line] of lines) await answer(page, prompt, line);
    const end = await waitForEnd(page);
    assert.equal(end.status, code, name);
    assert.equal(end.text, `Программа остановлена ошибкой выполнения (код ${code}).`, name);
    assert.match(end.why, why, name);
    assert.match(end.why, /[Нн]ачните заново/, `${name}: the restart at hand`);
    const screen = (await screenRows(page)).map((r) => r.trimEnd());
    const typedRow = lastRow - 1;
    assert.equal(screen[typedRow], lines.at(-1)[1], name);
    assert.match(screen[typedRow + 1], new RegExp(`^Runtime error ${String(code).padStart(3, '0')} at [0-9A-F]{4}:[0-9A-F]{4}\\.$`),
                 'the console is given back below the typed line');
    assert.equal((await cellAt(page, 1, typedRow + 2)).foreground, 7, 'in the terminal\'s own colours');
    assert.ok(!screen.some((r) => r.includes('в дополнительном коде')), 'no demonstration');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'restart');
    await page.click('#restart');
    await waitForText(page, kFirstPrompt);
  }
  await closePage(page);
});

test('a name with "/" or "\\" is a name: saved, listed and read back under it, downloaded with "_" for them', async () => {
  const page = await openPage();
  const names = ['a/b.txt', 'D:/отчёт.txt', 'C:\\Users\\ученик\\x.txt'];
  for (const [i, name] of names.entries()) {
    if (i > 0) await nextPass(page);
    await passOf57(page, name);
  }
  const reports = await savedReports(page);
  assert.deepEqual(reports.map((r) => [r.name, r.download]),
                   [['a/b.txt', 'a_b.txt'], ['D:/отчёт.txt', 'D:_отчёт.txt'],
                    ['C:\\Users\\ученик\\x.txt', 'C:_Users_ученик_x.txt']]);
  for (const report of reports) assert.deepEqual(Buffer.from(report.bytes), kReport57, report.name);
  await closePage(page);
});

// Waits until the cursor's cell lies inside the visible part of the screen's box (the box
// follows it in the frame after a write); whether it came to.
function cursorInView(page) {
  return page.waitForFunction(() => {
    const box = document.getElementById('screen-box').getBoundingClientRect();
    const cells = document.querySelector('.xterm-screen').getBoundingClientRect();
    const buffer = window.term.buffer.active;
    const x = cells.left + (buffer.cursorX + 0.5) * (cells.width / window.term.cols);
    const y = cells.top + (buffer.cursorY + 0.5) * (cells.height / window.term.rows);
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
  }, { timeout: 5000 }).then(() => true, () => false);
}

test('on a phone: the screen\'s box fits, follows the cursor, and the touch keys type Backspace, Esc, Enter and the break', async () => {
  const page = await openPage({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const box = await page.$eval('#screen-box', (e) => e.getBoundingClientRect().right);
  assert.ok(box <= 390, `the screen's box's right edge at ${box}`);
  assert.ok(await page.$eval('#touch-keys', (e) => e.getBoundingClientRect().height > 0), 'keys shown');
  assert.deepEqual(await page.$eval('.xterm-helper-textarea', (e) =>
    ['enterkeyhint', 'autocorrect', 'autocapitalize'].map((name) => e.getAttribute(name))),
  ['enter', 'off', 'off']);

  // A line longer than the phone is wide: the box follows the cursor there and back.
  const long = '1'.repeat(70);
  await page.evaluate((line) => window.term.input(line), long);
  await waitForRow(page, 2, long);
  assert.ok(await cursorInView(page), 'the cursor in view at the line\'s end');
  assert.ok(await page.$eval('#screen-box', (e) => e.scrollLeft > 0), 'scrolled to the cursor');
  await page.tap('button[data-key="backspace"]');
  await waitForRow(page, 2, long.slice(1));
  await page.tap('button[data-key="esc"]');
  await waitForRow(page, 2, '');
  assert.ok(await cursorInView(page), 'the cursor in view back in column 1');
  await page.evaluate(() => window.term.input('5 7'));
  await page.tap('button[data-key="enter"]');
  await waitForText(page, kSecondPrompt);
  await page.tap('button[data-key="break"]');
  assert.equal((await waitForEnd(page)).status, 255);
  await closePage(page);
});

// Whether each touch key is disabled and what it tells screen readers, by key.
function touchKeyStates(page) {
  return page.$$eval('#touch-keys button', (buttons) => Object.fromEntries(buttons.map((b) =>
    [b.dataset.key, [b.disabled, b.getAttribute('aria-disabled'), b.getAttribute('aria-label')]])));
}

test('on a phone once the program has ended: the touch keys but Enter are not available, and a double tap on Enter starts one new run that they reach', async () => {
  const page = await openPage({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await page.tap('button[data-key="break"]');
  assert.equal((await waitForEnd(page)).status, 255);
  const off = [true, 'true', null];
  assert.deepEqual(await touchKeyStates(page),
                   { esc: off, enter: [false, null, 'Enter: начать заново'], backspace: off, break: off });

  // Each start clears the screen first: counted.
  await page.evaluate(() => {
    window.startsSeen = 0;
    const reset = window.term.reset.bind(window.term);
    window.term.reset = () => { window.startsSeen++; reset(); };
  });
  await page.tap('button[data-key="enter"]');
  await page.tap('button[data-key="enter"]');
  await waitForText(page, kFirstPrompt);
  const on = [false, 'false', null];
  assert.deepEqual(await touchKeyStates(page),
                   { esc: on, enter: [false, null, null], backspace: on, break: on });
  // The line goes in where the first prompt asks for it: the second tap typed no Enter.
  await page.evaluate(() => window.term.input('5 7'));
  await page.tap('button[data-key="enter"]');
  await waitForText(page, kSecondPrompt);
  assert.equal((await screenRows(page))[1].trimEnd(), '5 7');
  assert.equal(await page.evaluate(() => window.startsSeen), 1, 'one start');
  await closePage(page);
});

test('the keyboard alone: Shift+Tab leaves the terminal for the screen-reader switch, Tab comes back', async () => {
  const page = await openPage();
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.className);
  assert.equal(await focused(), 'xterm-helper-textarea');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), 'reader-mode');
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => window.term.options.screenReaderMode), true);
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'xterm-helper-textarea');
  await page.keyboard.type('5 7\r');
  await waitForText(page, kSecondPrompt);
  await closePage(page);
});

test('an empty file name sends the records to the screen and offers no file', async () => {
  const page = await openPage();
  await passOf57(page, '');
  const screen = (await screenRows(page)).join('\n');
  assert.ok(screen.includes('1-ая суммa:5+7=00000000000000000000000000001100'), screen);
  assert.ok(screen.includes('2-ая сумма:-5+-7=111111111111111111111111111101'), screen);
  assert.equal(await page.$$eval('#files a', (links) => links.length), 0);
  await closePage(page);
});
