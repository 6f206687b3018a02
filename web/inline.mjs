// Makes the single-file page from the page's folder: the style sheets, the script with the
// modules it imports, and the program's WebAssembly module all written into one HTML file,
// which needs nothing else, so it opens from a file as well as from any server.
//
//   node web/inline.mjs <page folder> <output file>
//
// A file opened from a disk may fetch nothing, not even a module beside it, so every import is
// turned into a plain definition in one inline module script, and the .wasm into a string. The
// module script is minified (its licences kept): the file goes out by e-mail and over slow
// links, and the folder's page keeps its files as they are.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { minify } from 'terser';

// A module's text as an expression that runs it in a scope of its own and yields its exports
// as an object ({ name: value }, `default` for the default export). Only the forms of export
// that the page's modules use are known: one `export { a as b, … }` or `export default a`, at
// the module's end. The object holds the values the names have then, so a module exports no
// name that it assigns again later.
export function moduleAsExpression(source) {
  const list = /\bexport\s*\{([^}]*)\}\s*;?\s*(\/\/[^\n]*\s*)*$/.exec(source);
  const single = /\bexport\s+default\s+([\w$]+)\s*;?\s*(\/\/[^\n]*\s*)*$/.exec(source);
  const found = list ?? single;
  if (!found) throw new Error('a module with no export this script knows');
  const body = source.slice(0, found.index);
  const fields = list
    ? list[1].split(',').map((item) => item.trim()).filter(Boolean).map((item) => {
      const [local, exported = local] = item.split(/\s+as\s+/);
      return `${JSON.stringify(exported)}: ${local}`;
    })
    : [`default: ${single[1]}`];
  return `(() => {\n${body}\nreturn { ${fields.join(', ')} };\n})()`;
}

// The page's script with its imports followed through every module: each module it reaches
// becomes one constant that holds its exports, defined once (however many modules import it)
// and after the modules it imports, as a browser runs them; each `import … from './file'`
// becomes a reading of that constant. Modules that import each other are refused.
export function inlineImports(script, readModule) {
  const definitions = [];
  const bindings = new Map();  // file -> the constant holding its exports
  const following = new Set();
  const bindingOf = (file) => {
    if (bindings.has(file)) return bindings.get(file);
    if (following.has(file)) throw new Error(`modules that import each other, through ${file}`);
    following.add(file);
    const expression = moduleAsExpression(withImportsRead(readModule(file)));
    const binding = `module${bindings.size}$${file.replace(/\W/g, '_')}`;
    definitions.push(`const ${binding} = ${expression};`);
    bindings.set(file, binding);
    return binding;
  };
  const withImportsRead = (source) => source.replace(
    /^import\s+(\{[^}]*\}|[\w$]+)\s+from\s+'\.\/([^']+)';$/gm,
    (_, clause, file) => {
      const pattern = clause.startsWith('{') ? clause.replace(/\s+as\s+/g, ': ') : `{ default: ${clause} }`;
      return `const ${pattern} = ${bindingOf(file)};`;
    });
  const body = withImportsRead(script);
  return `${definitions.join('\n')}\n${body}`;
}

// Our own script and style without what is there for their readers, not the browser: the
// style sheet's comments, the script's whole-line comments and blank lines, and the indents
// (our script has no text literal that runs over lines).
export function withoutComments(text, kind) {
  const lines = (kind === 'css' ? text.replace(/\/\*[^]*?\*\//g, '') : text).split('\n');
  return lines.map((line) => line.trimStart())
    .filter((line) => line !== '' && !line.startsWith('//')).join('\n') + '\n';
}

// The terminal library's style sheet without its comments, but for the licence that opens it.
export function libraryStyle(text) {
  const licence = /^\/\*[^]*?\*\//.exec(text)?.[0] ?? '';
  return `${licence}\n${text.slice(licence.length).replace(/\/\*[^]*?\*\//g, '')}`;
}

// A script that starts compiling the written-in module while the page's script is still being
// read; `window.embeddedProgram` is the compiling's promise (null without WebAssembly). The
// module is written in hexadecimal digits, which the browser turns back into bytes itself,
// where it can, at once: a loop in script over a text of one character per byte runs
// interpreted and holds up the page's start by a few milliseconds. Compressed for the wire,
// the digits take about 5% more than such a text.
export function compileEarly(program) {
  return `window.embeddedProgram = (() => {
  if (typeof WebAssembly !== 'object') return null;
  const digits = "${Buffer.from(program).toString('hex')}";
  let bytes;
  if (Uint8Array.fromHex) {
    bytes = Uint8Array.fromHex(digits);
  } else {
    bytes = new Uint8Array(digits.length / 2);
    for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(digits.substr(2 * i, 2), 16);
  }
  const compiling = WebAssembly.compile(bytes);
  compiling.catch(() => {});  // told by the page's script
  return compiling;
})();
`;
}

// The page's HTML with its own files written in: style sheets as style elements, the module
// script as an inline one at the end of the body, the program's bytes before it; the hints that make a server's
// requests overlap have nothing to fetch here and go.
export async function singlePage(folder) {
  const read = (name) => readFileSync(join(folder, name), 'utf8');
  const readOwn = (name, kind) => withoutComments(read(name), kind);
  let html = read('index.html');
  html = html.replace(/^\s*<link rel="(modulepreload|preload)"[^>]*>\n/gm, '');
  html = html.replace(/<link rel="stylesheet" href="([^"]+)">/g,
                      (_, name) => `<style>\n${name === 'page.css' ? readOwn(name, 'css') : libraryStyle(read(name))}</style>`);
  // The inline scripts lose their comments too; the one that tells why the page's script file
  // did not load has no file to tell of here.
  html = html.replace(/\s*<script id="script-failure">[^]*?<\/script>/, '');
  html = html.replace(/<script>\n([^]*?)<\/script>/g, (_, code) => `<script>\n${withoutComments(code, 'js')}</script>`);
  // A second pass of the minifier finds what the first one's changes made removable.
  const { code: script } = await minify(inlineImports(read('page.js'), read),
                                        { module: true, compress: { passes: 2 } });
  const program = readFileSync(join(folder, 'dopkod.wasm'));
  // The scripts, most of the file's bytes, go after the page's text, so that a slow link shows
  // the heading and the word that the program is loading from the file's first kilobytes.
  html = html.replace(/\s*<script type="module" src="page\.js"[^>]*><\/script>/, '');
  html = html.replace(/<\/body>/, () =>
    `<script>\n${compileEarly(program)}</script>\n<script type="module">\n${script}</script>\n</body>`);
  if (/<script type="module" src=|<link rel="stylesheet" href=/.test(html)) {
    throw new Error('index.html refers to a file that was not written in');
  }
  return html;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, output] = process.argv.slice(2);
  writeFileSync(output, await singlePage(folder));
}
