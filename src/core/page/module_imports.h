#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// A module a module's text loads before it runs.
struct ModuleImport
{
    QByteArray specifier; // as written, escapes in the string read
    bool bare = false;    // neither a URL nor "./", "../" or "/": only an import map resolves it
};

// The static imports of a module in source order: `import "x"`, `import … from "x"`,
// `export * from "x"` and `export { … } from "x"`. Dynamic import() is left out, as it runs
// only when the code does; comments, strings, template literals and regular expressions hide
// what is in them. One pass over the text.
std::vector<ModuleImport> moduleImports(QByteArrayView script);
