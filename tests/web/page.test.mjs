// The page in a real Chromium: the program's screen read from the terminal's buffer (text,
// colours, blink, cursor), its keys typed as the terminal sends them, the report file as the
// page offers it, and the end of the program as the page shows it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { launchBrowser, screenRows, serveFolder, typeLine, waitForText } from './browser.mjs';

const kFirstPrompt = 'Введите два положительных целых десятичных числа:';
const kSecondPrompt = 'Введите два отрицательных целых десятичных числа:';
const kSaveQuestion = 'Сохранить результаты в текстовый файл? 1-Да, 2-Нет';
const kNamePrompt = 'Введите путь и имя файла желательно с расширением txt!';
const kClosing = 'Для выхода из программы нажмите Esc';

// Both demonstrations of 5 7 and -5 -7, each row with the PC colour of its first character.
const kStage57 = [
  ['  Число    5 в дополнительном коде:', 12],
  ['00000000000000000000000000000101  Число    7 в дополнительном коде:', 12],
  ['00000000000000000000000000000111       5 + 7 =', 12],
  ['00000000000000000000000000001100  В десятичной системе 5 + 7 =   12', 12],
  ['  Число   -5 в дополнительном коде:', 12],
  ['11111111111111111111111111111011  Число   -7 в дополнительном коде:', 12],
  ['11111111111111111111111111111001      -5 + -7 =', 12],
  ['11111111111111111111111111110100  В десятичной системе -5 + -7 =  -12', 12],
];
const kClosingRows = [
  ['', 14],
  ['Для повторного запуска программы нажмите Enter', 14],
  [kClosing, 14],
];

let served;
let browser;

before(async () => {
  served = await serveFolder();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
});

async function openPage(viewport) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  await page.goto(served.base);
  await waitForText(page, kFirstPrompt);
  return page;
}

async function answer(page, prompt, line) {
  await waitForText(page, prompt);
  await typeLine(page, line);
}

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

async function waitForEnd(page) {
  await page.waitForSelector('#ending:not([hidden])', { timeout: 15000 });
  return page.$eval('#ending', (e) => ({ status: Number(e.dataset.status), text: e.textContent }));
}

test('the worked pass: the saving pass\'s 22 rows, the blinking warning, the report to download', async () => {
  const page = await openPage();
  await answer(page, kFirstPrompt, '5 7');
  await answer(page, kSecondPrompt, '-5 -7');
  await answer(page, kSaveQuestion, '1');
  await answer(page, kNamePrompt, 'отчёт.txt');
  await waitForText(page, kClosing);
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
  const expected = await readFile(new URL('../fixtures/report-5-7.txt', import.meta.url));
  assert.deepEqual(Buffer.from(bytes), expected);

  await page.evaluate(() => window.term.input('\x1b'));
  const end = await waitForEnd(page);
  assert.equal(end.status, 0);
  assert.match(end.text, /код 0/);
  await page.close();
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
  assert.equal(await page.$eval('#ending', (e) => e.hidden), true, 'still running');
  await page.close();
});

test('the break, by Ctrl-\\ and by Ctrl-Break, ends with status 255; the page starts afresh', async () => {
  const page = await openPage();
  for (const [name, keys] of [['Ctrl-\\', ['Control', 'Backslash']], ['Ctrl-Break', ['Control', 'Pause']]]) {
    await typeLine(page, '5 7');
    await waitForText(page, kSecondPrompt);
    await page.evaluate(() => window.term.input('-12'));
    await waitForText(page, '-12');
    await page.focus('.xterm-helper-textarea');
    await page.keyboard.down(keys[0]);
    await page.keyboard.press(keys[1]);
    await page.keyboard.up(keys[0]);
    const end = await waitForEnd(page);
    assert.equal(end.status, 255, name);
    assert.match(end.text, /Ctrl-Break/);
    const screen = await screenRows(page);
    assert.equal(screen[3].trimEnd(), '-12^C', name);
    assert.deepEqual(await cursorAt(page), { column: 1, row: 5 });

    await page.click('#restart');
    await waitForText(page, kFirstPrompt);
    const fresh = await screenRows(page);
    assert.deepEqual(fresh.slice(1).map((r) => r.trim()), Array(24).fill(''), 'a fresh screen');
    assert.equal((await cellAt(page, 1, 1)).foreground, 10);
  }
  await page.close();
});

test('a run-time error shows its message on the screen and its code on the page', async () => {
  const page = await openPage();
  for (const [name, code] of [['нет/такой/папки.txt', 3], ['.', 5]]) {
    await answer(page, kFirstPrompt, '5 7');
    await answer(page, kSecondPrompt, '-5 -7');
    await answer(page, kSaveQuestion, '1');
    await answer(page, kNamePrompt, name);
    const end = await waitForEnd(page);
    assert.equal(end.status, code, name);
    assert.match(end.text, new RegExp(`ошибкой выполнения \\(код ${code}\\)`));
    const screen = (await screenRows(page)).map((r) => r.trimEnd());
    assert.equal(screen[10], name, 'the console is given back below the typed name');
    assert.match(screen[11], new RegExp(`^Runtime error 00${code} at [0-9A-F]{4}:[0-9A-F]{4}\\.$`));
    assert.equal((await cellAt(page, 1, 12)).foreground, 7, 'in the terminal\'s own colours');
    assert.ok(!screen.some((r) => r.includes('в дополнительном коде')), 'no demonstration');
    await page.click('#restart');
    await waitForText(page, kFirstPrompt);
  }
  await page.close();
});

test('on a phone: the screen fits the width and the touch keys type Backspace, Esc, Enter and the break', async () => {
  const page = await openPage({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const fit = await page.$eval('.xterm-screen', (e) => e.getBoundingClientRect().right);
  assert.ok(fit <= 390, `the screen's right edge at ${fit}`);
  assert.ok(await page.$eval('#touch-keys', (e) => e.getBoundingClientRect().height > 0), 'keys shown');

  await page.evaluate(() => window.term.input('5 78'));
  await waitForRow(page, 2, '5 78');
  await page.tap('button[data-key="backspace"]');
  await waitForRow(page, 2, '5 7');
  await page.tap('button[data-key="esc"]');
  await waitForRow(page, 2, '');
  await page.evaluate(() => window.term.input('5 7'));
  await page.tap('button[data-key="enter"]');
  await waitForText(page, kSecondPrompt);
  await page.tap('button[data-key="break"]');
  assert.equal((await waitForEnd(page)).status, 255);
  await page.close();
});

test('the keyboard alone: Tab leaves the terminal for the screen-reader switch and comes back', async () => {
  const page = await openPage();
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.className);
  assert.equal(await focused(), 'xterm-helper-textarea');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'reader-mode');
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => window.term.options.screenReaderMode), true);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), 'xterm-helper-textarea');
  await page.keyboard.type('5 7\r');
  await waitForText(page, kSecondPrompt);
  await page.close();
});

test('an empty file name sends the records to the screen and offers no file', async () => {
  const page = await openPage();
  await answer(page, kFirstPrompt, '5 7');
  await answer(page, kSecondPrompt, '-5 -7');
  await answer(page, kSaveQuestion, '1');
  await answer(page, kNamePrompt, '');
  await waitForText(page, kClosing);
  const screen = (await screenRows(page)).join('\n');
  assert.ok(screen.includes('1-ая суммa:5+7=00000000000000000000000000001100'), screen);
  assert.ok(screen.includes('2-ая сумма:-5+-7=111111111111111111111111111101'), screen);
  assert.equal(await page.$$eval('#files a', (links) => links.length), 0);
  await page.close();
});
