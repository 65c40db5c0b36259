// Renames the local variables and parameters of a built script to short names and drops its comments
// and blanks, in place: the program's script (howzat.js, after emscripten's Closure pass) and the
// page's own (page.js and decode.js as web/build.sh wrote them). Names at the top level, which the
// scripts, the program's imports and the tests share, stay as they are, as does every property name.
// Debian's acorn parses and the terser emscripten carries prints. No script holds eval or code made
// from strings (-sDYNAMIC_EXECUTION=0, and the page's policy allows none), so no local name is looked
// up by its text.
//   node web/minify.js EMSCRIPTEN_ROOT FILE.js   (app/CMakeLists.txt after each link, web/build.sh)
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
