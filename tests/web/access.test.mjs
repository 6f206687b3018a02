// The page for every reader and every screen: zoom and the user's font size, narrow phones,
// the restart however fast the clicks, focus, screen readers, motion, and copying.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useBrowserAndFolder,
  announcedAroundClosing, answer, closePage, kPrompts, kRows57, openPage, passOf57, reloadPage,
  screenRows, waitForEnd, waitForText,
} from './browser.mjs';

const shared = useBrowserAndFolder();

// The character cell's size in CSS pixels, as the screen's cells lie on the page.
function cellSize(page) {
  return page.$eval('.xterm-screen', (e) => {
    const box = e.getBoundingClientRect();
    return { width: box.width / window.term.cols, height: box.height / window.term.rows };
  });
}

test('zoom keeps the cell\'s CSS size, the user\'s font size enlarges it, and a narrow window scrolls the screen\'s box', async () => {
  const plain = await openPage(shared.browser, shared.base, { viewport: { width: 1280, height: 800 } });
  const normal = await cellSize(plain);
  await closePage(plain);

  // Zoom at 200%: the window's CSS width halves and its device pixel ratio doubles.
  const zoomed = await openPage(shared.browser, shared.base,
                                { viewport: { width: 640, height: 400, deviceScaleFactor: 2 } });
  assert.deepEqual(await cellSize(zoomed), normal, 'at 200%');
  const box = await zoomed.$eval('#screen-box', (e) =>
    ({ right: e.getBoundingClientRect().right, scrolls: e.scrollWidth > e.clientWidth }));
  assert.ok(box.right <= 640 && box.scrolls, `the box fits the window and scrolls: ${JSON.stringify(box)}`);
  assert.ok(await zoomed.evaluate(() => document.documentElement.scrollWidth <= 640), 'no page-wide scroll');
  await closePage(zoomed);

  const context = await shared.browser.createBrowserContext();
  const large = await context.newPage();
  const session = await large.createCDPSession();
  await session.send('Page.enable');
  await session.send('Page.setFontSizes', { fontSizes: { standard: 24 } });
  await large.goto(shared.base);
  await waitForText(large, kPrompts.first);
  const bigger = await cellSize(large);
  assert.ok(bigger.height > normal.height * 1.3, `24px text: ${bigger.height} against ${normal.height}`);
  await context.close();
});

test('the touch keys fit narrow phones, each at least 24 by 24', async () => {
  for (const width of [320, 360, 375, 412]) {
    const page = await openPage(shared.browser, shared.base, {
      viewport: { width, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
    });
    const boxes = await page.$$eval('#touch-keys button', (buttons) =>
      buttons.map((b) => b.getBoundingClientRect().toJSON()));
    assert.equal(boxes.length, 4);
    for (const box of boxes) {
      assert.ok(box.left >= 0 && box.right <= width, `${width}: ${JSON.stringify(box)}`);
      assert.ok(box.width >= 24 && box.height >= 24, `${width}: ${JSON.stringify(box)}`);
    }
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth),
              `${width}: no page-wide scroll`);
    await closePage(page);
  }
});

function focusedElement(page) {
  return page.evaluate(() => document.activeElement.id || document.activeElement.className);
}

// Ways the program ends, each from a pass's first prompt: the prompts and the lines that
// answer them, then a key or none, and the code.
const kEndings = [
  ['Esc at the closing prompt', [[kPrompts.first, '5 7'], [kPrompts.second, '-5 -7'], [kPrompts.save, '2']],
    [kPrompts.closing, '\x1b'], 0],
  ['the folder\'s own name', [[kPrompts.first, '5 7'], [kPrompts.second, '-5 -7'], [kPrompts.save, '1'],
                               [kPrompts.name, '.']], null, 5],
  ['a comma in a number', [[kPrompts.first, '5,7']], null, 106],
  ['the break', [], [kPrompts.first, '\x1c'], 255],
];

const kPointers = [
  ['1280x800, a mouse', { width: 1280, height: 800 }],
  ['a 768x1024 tablet', { width: 768, height: 1024, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }],
  ['a 360x740 phone', { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 3 }],
];

// Where the element lies in the document, whatever the page's scroll.
function placeOf(page, selector) {
  return page.$eval(selector, (e) => {
    const box = e.getBoundingClientRect();
    return { top: box.top + scrollY, bottom: box.bottom + scrollY };
  });
}

test('a double click or double tap on the restart button starts one run after every ending: nothing moves under it, nothing else is activated, the focus stays on the screen', async () => {
  for (const [view, viewport] of kPointers) {
    const page = await openPage(shared.browser, shared.base, { viewport });
    // A report listed below the ending, whose link a stray click would follow.
    await passOf57(page, 'отчёт.txt');
    await page.evaluate(() => {
      window.startsSeen = 0;
      const reset = window.term.reset.bind(window.term);
      window.term.reset = () => { window.startsSeen++; reset(); };
      window.strayClicks = [];
      addEventListener('click', (event) => {
        if (event.target.closest('#ending')) return;  // the restart button, or beside it
        window.strayClicks.push(event.target.outerHTML.slice(0, 60));
        event.preventDefault();  // no download
      }, true);
    });
    await page.evaluate(() => window.term.input('\r'));
    for (const [name, lines, key, code] of kEndings) {
      const when = `${view}, ${name}`;
      for (const [prompt, line] of lines) await answer(page, prompt, line);
      if (key) {
        await waitForText(page, key[0]);
        await page.evaluate((k) => window.term.input(k), key[1]);
      }
      assert.equal((await waitForEnd(page)).status, code, when);
      const reports = await placeOf(page, '#reports');
      const { x, y } = await page.$eval('#restart', (e) => {
        const box = e.getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      });
      const starts = await page.evaluate(() => window.startsSeen);
      if (viewport.hasTouch) {
        await page.touchscreen.tap(x, y);
        await page.touchscreen.tap(x, y);
      } else {
        await page.mouse.click(x, y, { count: 2 });
      }
      await page.waitForFunction(() => !('status' in document.getElementById('ending').dataset));
      await waitForText(page, kPrompts.first);
      assert.deepEqual(await placeOf(page, '#reports'), reports, `${when}: the reports stay in place`);
      assert.deepEqual(await page.evaluate(() => window.strayClicks), [], when);
      assert.equal(await page.evaluate(() => window.startsSeen), starts + 1, `${when}: one start`);
      assert.equal(await focusedElement(page), 'xterm-helper-textarea', when);
    }
    await page.keyboard.type('5 7\r');
    await waitForText(page, kPrompts.second);
    await closePage(page);
  }
});

test('after a download the next key reaches the program', async () => {
  const page = await openPage(shared.browser, shared.base);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'deny' });
  await passOf57(page, 'отчёт.txt');
  await page.click('#files a');
  assert.equal(await focusedElement(page), 'xterm-helper-textarea');
  await page.keyboard.press('Enter');
  await waitForText(page, kPrompts.first);
  await page.waitForFunction((closing) =>
    !window.term.buffer.active.getLine(21).translateToString().includes(closing), {}, kPrompts.closing);
  await closePage(page);
});

test('reader mode: Russian names, a heading and help, blanks in the live region, and remembered', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage(shared.browser, shared.base, { context });
  const names = await page.evaluate(() => ({
    input: document.querySelector('.xterm-helper-textarea').getAttribute('aria-label'),
    screen: [document.getElementById('screen').getAttribute('role'),
             document.getElementById('screen').getAttribute('aria-label')],
    heading: document.querySelector('h1').textContent,
    help: document.getElementById('help').textContent,
  }));
  assert.equal(names.input, 'Ввод для программы');
  assert.deepEqual(names.screen, ['region', 'Экран программы']);
  assert.match(names.heading, /дополнительном коде/);
  assert.match(names.help, /Ctrl-\\ или Ctrl-Break/);

  await page.click('#reader-mode');
  await reloadPage(page);
  assert.equal(await page.$eval('#reader-mode', (e) => e.checked), true, 'remembered');
  assert.equal(await page.evaluate(() => window.term.options.screenReaderMode), true);

  await answer(page, kPrompts.first, '5 7');
  await answer(page, kPrompts.second, '-5 -7');
  await waitForText(page, kPrompts.save);
  // Typed keys clear the live region, so that it holds what the pass writes after them.
  await page.focus('.xterm-helper-textarea');
  await page.keyboard.type('2\r');
  await waitForText(page, kPrompts.closing);
  await page.waitForFunction((closing) =>
    document.querySelector('.live-region').textContent.includes(closing), {}, kPrompts.closing);
  const live = await page.$eval('.live-region', (e) => e.textContent);
  for (const [row] of kRows57) assert.ok(live.includes(row.trimStart()), `${row} in ${live}`);

  // The closing line and the next prompt are two announcements, however quick the Enter.
  await page.keyboard.press('Enter');
  const announced = await announcedAroundClosing(page);
  assert.deepEqual(announced.filter((text) => text.includes(kPrompts.closing) && text.includes(kPrompts.first)), []);
  await context.close();
});

// The blinking warning's covers, once the name prompt shows it: their animation and opacity.
async function warningCovers(page) {
  await answer(page, kPrompts.first, '5 7');
  await answer(page, kPrompts.second, '-5 -7');
  await answer(page, kPrompts.save, '1');
  await waitForText(page, kPrompts.warning2);
  await page.waitForFunction(() => document.querySelectorAll('.blink-cover').length === 2);
  return page.$$eval('.blink-cover', (covers) => covers.map((c) => {
    const style = getComputedStyle(c);
    return [style.animationName, style.animationName === 'none' ? style.opacity : 'blinks'];
  }));
}

test('blinking: steady under reduced motion and after the page\'s switch, the attribute kept', async () => {
  const cases = [
    ['as the system asks', async (page) => page.emulateMediaFeatures(
      [{ name: 'prefers-reduced-motion', value: 'reduce' }]), 'none'],
    ['by the switch', (page) => page.click('#steady'), 'none'],
    ['unasked', async () => {}, 'blink-cover'],
  ];
  for (const [name, ask, animation] of cases) {
    const page = await openPage(shared.browser, shared.base);
    await ask(page);
    const covers = await warningCovers(page);
    const expected = animation === 'none' ? ['none', '0'] : [animation, 'blinks'];
    assert.deepEqual(covers, [expected, expected], name);
    const blink = await page.evaluate(() =>
      window.term.buffer.active.getLine(8).getCell(0).isBlink() !== 0);
    assert.equal(blink, true, `${name}: the cell keeps its attribute`);
    await closePage(page);
  }
});

test('with text selected the copying keys copy it and do not reach the program; without, Ctrl+C does', async () => {
  const context = await shared.browser.createBrowserContext();
  await context.overridePermissions(new URL(shared.base).origin,
                                    ['clipboard-read', 'clipboard-sanitized-write']);
  const page = await openPage(shared.browser, shared.base, { context });
  await passOf57(page, null);
  await page.focus('.xterm-helper-textarea');
  const copyKeys = [['Ctrl+C', ['Control'], 'KeyC'], ['Ctrl+Shift+C', ['Control', 'Shift'], 'KeyC'],
                    ['Ctrl+Insert', ['Control'], 'Insert']];
  for (const [name, modifiers, key] of copyKeys) {
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.evaluate((column) => window.term.select(0, 0, column), name.length);
    const selected = await page.evaluate(() => window.term.getSelection());
    for (const modifier of modifiers) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    for (const modifier of modifiers.reverse()) await page.keyboard.up(modifier);
    await page.waitForFunction((text) => navigator.clipboard.readText().then((t) => t === text),
                               {}, selected);
    assert.equal(await page.$eval('#ending', (e) => 'status' in e.dataset), false, `${name}: running`);
  }
  await page.evaluate(() => window.term.clearSelection());
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  assert.equal((await waitForEnd(page)).status, 0, 'Ctrl+C at the closing prompt ends the program');
  await context.close();
});

// Waits until every cell of `cells` ([column, row], 0-based) lies inside the screen's box as
// it scrolls and inside the part of the window in sight: true, or else where they lie.
async function cellsInSight(page, cells) {
  const placed = (wanted, explain) => {
    const area = document.querySelector('.xterm-screen').getBoundingClientRect();
    const box = document.getElementById('screen-box');
    const boxRect = box.getBoundingClientRect();
    const view = window.visualViewport;
    const width = area.width / window.term.cols;
    const height = area.height / window.term.rows;
    const left = Math.max(boxRect.left + box.clientLeft, view.offsetLeft);
    const top = Math.max(boxRect.top + box.clientTop, view.offsetTop);
    const right = Math.min(boxRect.left + box.clientLeft + box.clientWidth, view.offsetLeft + view.width);
    const bottom = Math.min(boxRect.top + box.clientTop + box.clientHeight, view.offsetTop + view.height);
    const out = wanted.filter(([x, y]) => {
      const cellLeft = area.left + x * width;
      const cellTop = area.top + y * height;
      return cellLeft < left - 0.5 || cellLeft + width > right + 0.5 ||
        cellTop < top - 0.5 || cellTop + height > bottom + 0.5;
    });
    return explain ? JSON.stringify({ out, left, top, right, bottom, width, height }) : out.length === 0;
  };
  try {
    await page.waitForFunction(placed, { timeout: 5000 }, cells, false);
    return true;
  } catch {
    return page.evaluate(placed, cells, true);
  }
}

function cursorCell(page) {
  return page.evaluate(() => [window.term.buffer.active.cursorX, window.term.buffer.active.cursorY]);
}

// The first and last cells of the text on the screen's row that holds it.
async function textCells(page, text) {
  const rows = await screenRows(page);
  const y = rows.findIndex((row) => row.includes(text));
  const x = rows[y].indexOf(text);
  return [[x, y], [x + text.length - 1, y]];
}

function touchKeysInSight(page) {
  return page.$eval('#touch-keys', (keys) => {
    const box = keys.getBoundingClientRect();
    const view = window.visualViewport;
    return getComputedStyle(keys).display === 'none' ||
      (box.top >= view.offsetTop && box.bottom <= view.offsetTop + view.height + 0.5);
  });
}

const kViews = [
  ['a 320 px phone', { width: 320, height: 568, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }],
  ['a 360 px phone', { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 3 }],
  ['a 375 px phone', { width: 375, height: 667, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }],
  ['a 412 px phone', { width: 412, height: 915, isMobile: true, hasTouch: true, deviceScaleFactor: 2.625 }],
  ['200 % zoom', { width: 640, height: 400, deviceScaleFactor: 2 }],
  ['400 % zoom', { width: 320, height: 200, deviceScaleFactor: 4 }],
];

test('on phones and at high zoom the cursor, the touch keys and the decimal results are in sight; the whole screen fits its 80 columns', async () => {
  for (const [name, viewport] of kViews) {
    const page = await openPage(shared.browser, shared.base, { viewport });
    const steps = [[kPrompts.first, '5 7'], [kPrompts.second, '-5 -7'], [kPrompts.save, '1'],
                   [kPrompts.name, 'отчёт.txt'], [kPrompts.closing, null]];
    for (const [prompt, line] of steps) {
      await waitForText(page, prompt);
      assert.equal(await cellsInSight(page, [await cursorCell(page)]), true, `${name}: the cursor at "${prompt}"`);
      assert.ok(await touchKeysInSight(page), `${name}: the touch keys at "${prompt}"`);
      if (line !== null) await page.evaluate((text) => window.term.input(`${text}\r`), line);
    }
    for (const result of ['В десятичной системе 5 + 7 =   12', 'В десятичной системе -5 + -7 =  -12']) {
      assert.equal(await cellsInSight(page, await textCells(page, result)), true, `${name}: ${result}`);
    }

    await page.click('#whole-screen');
    await page.waitForFunction(() => {
      const box = document.getElementById('screen-box');
      return box.scrollWidth <= box.clientWidth;
    });
    const row = (await cursorCell(page))[1];
    assert.equal(await cellsInSight(page, [[0, row], [79, row]]), true, `${name}: the whole screen's row`);
    await closePage(page);
  }
});

// Waits until the element lies wholly inside the part of the window in sight (the page scrolls
// to it in a frame after the change); whether it came to.
function inSight(page, selector) {
  return page.waitForFunction((wanted) => {
    const box = document.querySelector(wanted).getBoundingClientRect();
    const view = window.visualViewport;
    return box.height > 0 && box.top >= view.offsetTop - 0.5 &&
      box.bottom <= view.offsetTop + view.height + 0.5 && box.left >= -0.5 && box.right <= innerWidth + 0.5;
  }, { timeout: 5000 }, selector).then(() => true, () => false);
}

test('a landscape phone, a tall phone and 400 % zoom: the saved report\'s line, then the explanation of the end and the restart button, in sight', async () => {
  const views = [
    ['a landscape phone', { width: 740, height: 360, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }],
    ['a 360 px phone', { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 3 }],
    ['400 % zoom', { width: 320, height: 200, deviceScaleFactor: 4 }],
  ];
  for (const [name, viewport] of views) {
    const page = await openPage(shared.browser, shared.base, { viewport });
    await passOf57(page, 'отчёт.txt');
    await page.waitForFunction(() => document.getElementById('saved-news').textContent.includes('сохранён'));
    assert.equal(await page.$eval('#saved-news', (e) => e.getAttribute('aria-live')), 'polite');
    assert.match(await page.$eval('#saved-news', (e) => e.textContent), /^Отчёт «отчёт\.txt» сохранён/);
    assert.ok(await inSight(page, '#saved-news'), `${name}: the saved report's line`);

    await page.evaluate(() => window.term.input('\r'));
    await answer(page, kPrompts.first, '5,7');
    assert.equal((await waitForEnd(page)).status, 106);
    assert.ok(await inSight(page, '#ending-why'), `${name}: the explanation`);
    assert.ok(await inSight(page, '#restart'), `${name}: the restart button`);
    await closePage(page);
  }
});

test('pinch zoom stays possible, and the whole-screen mode is remembered', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage(shared.browser, shared.base, { context, viewport: { width: 360, height: 740, isMobile: true, hasTouch: true } });
  const viewport = await page.$eval('meta[name="viewport"]', (e) => e.content);
  assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/);
  await page.click('#whole-screen');
  await reloadPage(page);
  assert.equal(await page.$eval('#whole-screen', (e) => e.checked), true);
  assert.equal(await page.$eval('#screen-box', (box) => box.scrollWidth <= box.clientWidth), true);
  await context.close();
});

test('the screen\'s box shows a focus mark while the program has the keyboard', async () => {
  const page = await openPage(shared.browser, shared.base);
  const outline = () => page.$eval('#screen-box', (e) => getComputedStyle(e).outlineStyle);
  assert.equal(await outline(), 'solid');
  await page.focus('#steady');
  assert.equal(await outline(), 'none');
  await closePage(page);
});

// A context whose tabs may read and write the clipboard.
async function clipboardContext() {
  const context = await shared.browser.createBrowserContext();
  await context.overridePermissions(new URL(shared.base).origin,
                                    ['clipboard-read', 'clipboard-sanitized-write']);
  return context;
}

test('Ctrl+V, Ctrl+Shift+V and Shift+Insert paste what the clipboard holds, and the help names Ctrl+V', async () => {
  const context = await clipboardContext();
  const page = await openPage(shared.browser, shared.base, { context });
  assert.match(await page.$eval('#help', (e) => e.textContent), /Вставить текст: Ctrl\+V/);
  // Where the page keeps a key from the browser, it does not paste.
  await page.evaluate(() => addEventListener('keydown', (event) => {
    if (event.code === 'KeyV' || event.key === 'Insert') window.pasteKeyKept = event.defaultPrevented;
  }));
  await page.focus('.xterm-helper-textarea');
  const keys = [['Ctrl+V', ['Control'], 'KeyV', '5 7', kPrompts.second],
                ['Ctrl+Shift+V', ['Control', 'Shift'], 'KeyV', '-5 -7', kPrompts.save],
                ['Shift+Insert', ['Shift'], 'Insert', '2', kPrompts.closing]];
  for (const [name, modifiers, key, line, next] of keys) {
    await page.evaluate((text) => navigator.clipboard.writeText(`${text}\n`), line);
    for (const modifier of modifiers) await page.keyboard.down(modifier);
    await page.keyboard.press(key, { commands: ['paste'] });
    for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
    assert.equal(await page.evaluate(() => window.pasteKeyKept), false, `${name}: left to the browser`);
    await waitForText(page, next);
  }
  await context.close();
});

test('a paste of 300,000 characters goes in whole, without an error, and the page draws meanwhile', async () => {
  const page = await openPage(shared.browser, shared.base);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // Blanks after the two numbers: the line keeps 126 characters, and Enter ends it.
  const text = `5 7${' '.repeat(300000)}\n`;
  const seenMeanwhile = await page.evaluate((pasted, second) => new Promise((resolve) => {
    // The program's writes, watched through the page's functions as its module holds them:
    // the second prompt comes once the whole paste is read.
    const page = window.dopkod.page;
    const write = page.write;
    const decoder = new TextDecoder();
    let prompted = false;
    page.write = (bytes) => {
      prompted ||= decoder.decode(bytes).includes(second);
      write(bytes);
    };
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    document.querySelector('.xterm-helper-textarea')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    // A task after the paste's: it runs while the program still reads the pasted keys, unless
    // the reading holds the page until the end.
    setTimeout(() => resolve(prompted ? 'after the end' : 'meanwhile'), 0);
  }), text, kPrompts.second);
  assert.equal(seenMeanwhile, 'meanwhile');
  await waitForText(page, kPrompts.second);
  const typed = (await screenRows(page))[1];
  assert.equal(typed.trimEnd(), '5 7', 'the line as the program took it');
  assert.deepEqual(errors, []);
  await closePage(page);
});

test('a screen reader reaches its mode before the screen, is told of it at the screen, and hears the screen once it is on', async () => {
  const page = await openPage(shared.browser, shared.base);
  const order = await page.evaluate(() => {
    const before = (a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
    const reader = document.getElementById('reader-mode');
    const focusable = [...document.querySelectorAll('input, button, a[href], textarea')];
    const screenInput = document.querySelector('.xterm-helper-textarea');
    return {
      beforeScreen: before(reader, document.getElementById('screen')),
      justBefore: focusable[focusable.indexOf(screenInput) - 1] === reader,
      hint: document.getElementById(screenInput.getAttribute('aria-describedby'))?.textContent,
    };
  });
  assert.equal(order.beforeScreen, true);
  assert.equal(order.justBefore, true, 'Shift+Tab from the screen reaches it');
  assert.match(order.hint, /режим\s+для неё: переключатель стоит перед экраном/);
  await page.click('#reader-mode');
  await page.waitForFunction((first) =>
    document.getElementById('reader-news').textContent.startsWith(first), {}, kPrompts.first);
  assert.equal(await page.$eval('.xterm-helper-textarea', (e) => e.hasAttribute('aria-describedby')), false);
  await closePage(page);
});
