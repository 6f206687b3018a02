// The single-file page's imports, followed through every module: each module runs once,
// before the modules that import it, whoever imports it; a loop of imports is refused. And the
// program's bytes written into it come back whole, where the browser cannot read hexadecimal
// itself too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compileEarly, inlineImports } from '../../web/inline.mjs';

// Runs the inlined script, whose modules note their runs in `ran`; what the script returns.
function runInlined(script, modules) {
  const code = inlineImports(script, (file) => modules[file]);
  assert.doesNotMatch(code, /^import /m, 'every import followed');
  return new Function('ran', code)([]);
}

test('a module imported by two runs once, first, and both see the same one', () => {
  const modules = {
    'shared.js': "ran.push('shared');\nconst held = [];\nfunction add(x) { held.push(x); }\nexport { held, add };\n",
    'a.js': "import { add } from './shared.js';\nran.push('a');\nfunction addA() { add('a'); }\nexport { addA };\n",
    'b.js': "import { add as put, held } from './shared.js';\nran.push('b');\nfunction addB() { put('b'); return held; }\nexport { addB as default };\n",
  };
  const script = "import { addA } from './a.js';\nimport addB from './b.js';\naddA();\nreturn [ran, addB()];\n";
  assert.deepEqual(runInlined(script, modules), [['shared', 'a', 'b'], ['a', 'b']]);
});

test('modules that import each other are refused', () => {
  const modules = {
    'a.js': "import { b } from './b.js';\nconst a = 1;\nexport { a };\n",
    'b.js': "import { a } from './a.js';\nconst b = 2;\nexport { b };\n",
  };
  assert.throws(() => runInlined("import { a } from './a.js';\n", modules), /import each other/);
});

test('the written-in program compiles from its own bytes, every byte value, with or without the browser\'s reading of hexadecimal', () => {
  const program = Uint8Array.from({ length: 512 }, (_, i) => (i * 7) & 255);
  const fromHex = (digits) => Uint8Array.from(digits.match(/../g), (pair) => parseInt(pair, 16));
  for (const hasFromHex of [false, true]) {
    let compiled = null;
    const window = {};
    const WebAssembly = { compile: (bytes) => { compiled = bytes; return Promise.resolve(); } };
    const Uint8ArrayHere = class extends Uint8Array {};
    Uint8ArrayHere.fromHex = hasFromHex ? fromHex : undefined;
    new Function('window', 'WebAssembly', 'Uint8Array', compileEarly(program))(window, WebAssembly, Uint8ArrayHere);
    assert.deepEqual(Array.from(compiled), Array.from(program), `fromHex: ${hasFromHex}`);
  }
});
