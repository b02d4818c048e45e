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
