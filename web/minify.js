// Renames the local variables and parameters of the program's script (howzat.js, as emscripten wrote
// it) to short names, in place; names at the top level, which the page and the program's imports
// share, stay as they are, as does every property name. emscripten's own parser (Debian's acorn) and
// printer (the terser emscripten carries) do the work: it is the step emscripten's closure pass would
// do, without closure's renaming of properties. The script holds no eval and no code made from
// strings (-sDYNAMIC_EXECUTION=0), so no local name is looked up by its text.
//   node web/minify.js EMSCRIPTEN_ROOT howzat.js      (app/CMakeLists.txt runs it after each link)
'use strict';
const fs = require('fs');
const path = require('path');

const [emscripten, file] = process.argv.slice(2);
if (!emscripten || !file) {
  console.error('usage: node web/minify.js EMSCRIPTEN_ROOT FILE.js');
  process.exit(2);
}
const acorn = require('/usr/share/nodejs/acorn');
const terser = require(path.join(emscripten, 'third_party', 'terser'));

const source = fs.readFileSync(file, 'utf8');
const ast = terser.AST_Node.from_mozilla_ast(acorn.parse(source, { ecmaVersion: 2021 }));
ast.figure_out_scope();
// The short names, most frequent characters first (terser's table of them is made here).
ast.compute_char_frequency({});
ast.mangle_names({ toplevel: false });
const out = ast.print_to_string({ beautify: false });
// Written beside, then moved over the file, so a failed run leaves the linked script whole.
fs.writeFileSync(`${file}.min`, out);
fs.renameSync(`${file}.min`, file);
