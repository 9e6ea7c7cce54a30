// cmark-gfm is opened on the first Markdown page instead of at every start. The functions MarkdownPage calls are
// defined here and forward to the library; the program does not link it. The extensions' library brings the core
// one, so both are reached through it.
#include "platform/base/LazyLibrary.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace {

const LazyLibrary &cmark()
{
    static const LazyLibrary library("libcmark-gfm-extensions.so.0.29.0.gfm.6");
    return library;
}

}

void cmark_gfm_core_extensions_ensure_registered()
{
    cmark().call<&cmark_gfm_core_extensions_ensure_registered>("cmark_gfm_core_extensions_ensure_registered");
}

cmark_syntax_extension *cmark_find_syntax_extension(const char *name)
{
    return cmark().call<&cmark_find_syntax_extension>("cmark_find_syntax_extension", name);
}

cmark_parser *cmark_parser_new(int options)
{
    return cmark().call<&cmark_parser_new>("cmark_parser_new", options);
}

void cmark_parser_free(cmark_parser *parser)
{
    cmark().call<&cmark_parser_free>("cmark_parser_free", parser);
}

int cmark_parser_attach_syntax_extension(cmark_parser *parser, cmark_syntax_extension *extension)
{
    return cmark().call<&cmark_parser_attach_syntax_extension>("cmark_parser_attach_syntax_extension", parser,
                                                                 extension);
}

cmark_llist *cmark_parser_get_syntax_extensions(cmark_parser *parser)
{
    return cmark().call<&cmark_parser_get_syntax_extensions>("cmark_parser_get_syntax_extensions", parser);
}

void cmark_parser_feed(cmark_parser *parser, const char *buffer, size_t length)
{
    cmark().call<&cmark_parser_feed>("cmark_parser_feed", parser, buffer, length);
}

cmark_node *cmark_parser_finish(cmark_parser *parser)
{
    return cmark().call<&cmark_parser_finish>("cmark_parser_finish", parser);
}

void cmark_node_free(cmark_node *node)
{
    cmark().call<&cmark_node_free>("cmark_node_free", node);
}

char *cmark_render_html(cmark_node *root, int options, cmark_llist *extensions)
{
    return cmark().call<&cmark_render_html>("cmark_render_html", root, options, extensions);
}

cmark_mem *cmark_get_default_mem_allocator()
{
    return cmark().call<&cmark_get_default_mem_allocator>("cmark_get_default_mem_allocator");
}
