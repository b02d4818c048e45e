#pragma once

// A library of the system's that the program opens when it first needs it, rather than having
// the dynamic loader map and bind it at every start: page mode's HTML parser, the Brotli
// encoder. A report that uses neither is mostly start-up, and each library linked is work at
// every start. Each user keeps one table of the functions it calls, filled once.
//
// The library's absence, or a function missing from it, ends the program the way the dynamic
// loader would have ended it at start: with the loader's message and exit code 127. The
// package depends on each such library by name.
class SharedLibrary
{
public:
    explicit SharedLibrary(const char* soname);

    template <typename Function> void find(const char* name, Function& function) const
    {
        function = reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    const char* soname_;
    void* handle_;
};

// A table of a library's functions is a struct made from one list of their names, so that
// each name is written once:
//     struct Table { LIST(LADEUHR_FUNCTION_MEMBER) void find(const SharedLibrary& library)
//                    { LIST(LADEUHR_FUNCTION_FIND) } };
#define LADEUHR_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
#define LADEUHR_FUNCTION_FIND(name) library.find(#name, name);

// The table of a library's functions, filled by `Table::find(library)` on the first call.
template <typename Table> const Table& libraryFunctions(const char* soname)
{
    static const Table table = [soname] {
        Table functions;
        functions.find(SharedLibrary(soname));
        return functions;
    }();
    return table;
}
