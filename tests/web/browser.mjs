// What the browser tests and the benchmark share: the built page served on 127.0.0.1 at a
// random port, and a headless Chromium driven by puppeteer-core.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

export const pageFolder = new URL('../../build-web/web/', import.meta.url).pathname;

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// Serves `folder` as static files, and `extra` (a path, such as "/x.html", to its text);
// resolves to the server and its base address.
export async function serveFolder(folder = pageFolder, extra = {}) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = join(folder, normalize(path === '/' ? '/index.html' : path));
    try {
      const body = path in extra ? extra[path] : await readFile(file);
      response.writeHead(200, { 'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

// Debian's Chromium, headless; without the sandbox, since CI runs as root.
export function launchBrowser() {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
}

// The screen's rows as text, trailing blanks kept.
export function screenRows(page) {
  return page.evaluate(() => {
    const buffer = window.term.buffer.active;
    const rows = [];
    for (let y = 0; y < window.term.rows; ++y) {
      rows.push(buffer.getLine(buffer.baseY + y).translateToString(false));
    }
    return rows;
  });
}

// Waits until some row of the screen contains `text`.
export function waitForText(page, text) {
  return page.waitForFunction((wanted) => {
    const buffer = window.term.buffer.active;
    for (let y = 0; y < window.term.rows; ++y) {
      if (buffer.getLine(buffer.baseY + y).translateToString(true).includes(wanted)) return true;
    }
    return false;
  }, { timeout: 15000 }, text);
}

// Types a line as the terminal would send it (the characters, then Enter).
export async function typeLine(page, text) {
  await page.evaluate((t) => window.term.input(t + '\r'), text);
}
