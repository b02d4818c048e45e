/*
 * Gathers the libmodest functions that page mode calls into one table. LADEUHR_MODEST_FUNCTIONS is
 * expanded twice, once to declare a member per function and once inside find() to look each one up
 * in an opened SharedLibrary. modest() hands out that table for "libmodest.so.0". Code calls these
 * functions through modest(), so a function must be in the list before it can be reached that way.
 * The includes supply the myhtml, mycss and finder declarations that the list names.
 */
#pragma once

#include "core/program/shared_library.h"

#include <modest/finder/finder.h>
#include <modest/finder/pseudo_class.h>
#include <modest/finder/type.h>
#include <mycss/mycss.h>
#include <mycss/selectors/init.h>
#include <mycss/selectors/list.h>
#include <myhtml/myhtml.h>

// The functions page mode calls in Debian's libmodest (myhtml, mycss and modest's finder), each
// listed once: the list makes both the table's members and their look-up by name.
#define LADEUHR_MODEST_FUNCTIONS(FUNCTION)                                                         \
    FUNCTION(myhtml_create)                                                                        \
    FUNCTION(myhtml_init)                                                                          \
    FUNCTION(myhtml_destroy)                                                                       \
    FUNCTION(myhtml_tree_create)                                                                   \
    FUNCTION(myhtml_tree_init)                                                                     \
    FUNCTION(myhtml_tree_destroy)                                                                  \
    FUNCTION(myhtml_tree_get_document)                                                             \
    FUNCTION(myhtml_parse)                                                                         \
    FUNCTION(myhtml_tag_name_by_id)                                                                \
    FUNCTION(myhtml_attribute_by_key)                                                              \
    FUNCTION(myhtml_attribute_value)                                                               \
    FUNCTION(myhtml_node_text)                                                                     \
    FUNCTION(myhtml_node_element_position)                                                         \
    FUNCTION(mycss_create)                                                                         \
    FUNCTION(mycss_init)                                                                           \
    FUNCTION(mycss_destroy)                                                                        \
    FUNCTION(mycss_entry_create)                                                                   \
    FUNCTION(mycss_entry_init)                                                                     \
    FUNCTION(mycss_entry_destroy)                                                                  \
    FUNCTION(mycss_entry_selectors)                                                                \
    FUNCTION(mycss_selectors_parse)                                                                \
    FUNCTION(mycss_selectors_list_destroy)                                                         \
    FUNCTION(modest_finder_create_simple)                                                          \
    FUNCTION(modest_finder_destroy)                                                                \
    FUNCTION(modest_finder_selector_type_element)                                                  \
    FUNCTION(modest_finder_selector_type_id)                                                       \
    FUNCTION(modest_finder_selector_type_class)                                                    \
    FUNCTION(modest_finder_selector_type_attribute)                                                \
    FUNCTION(modest_finder_selector_type_pseudo_class)                                             \
    FUNCTION(modest_finder_selector_type_pseudo_class_function)

// The table filled from the library: its members and find() come from the same list, so they
// always name the same functions in the same order. To use another libmodest function, add it to
// LADEUHR_MODEST_FUNCTIONS, and include its header above if none of the present ones declares it.
struct ModestLibrary
{
    // Each list entry expands through LADEUHR_FUNCTION_MEMBER here and through
    // LADEUHR_FUNCTION_FIND in find(). find() takes the already opened SharedLibrary rather than a
    // name, so which file is opened is decided only in modest().
    LADEUHR_MODEST_FUNCTIONS(LADEUHR_FUNCTION_MEMBER)
    void find(const SharedLibrary& library) { LADEUHR_MODEST_FUNCTIONS(LADEUHR_FUNCTION_FIND) }
};

// The parser's functions, from the library opened the first time a page is parsed (see
// SharedLibrary): a report without pages is most of the command line's use, and libmodest was
// the heaviest library it loaded, thousands of symbols bound at every start.
const ModestLibrary& modest();
