/*
 * Writes a small static site to disk and lists, by hand and in order, the files a browser is
 * expected to load for its two pages. makePageFixture writes the pages, the stylesheets and a
 * fixed set of 1000-byte files below parent + "/site". expectedIndexFiles and
 * expectedOtherPageFiles return the path and type pairs that belong to index.html and
 * other/page.html. The lists hold only for the content written here, so any change to a page or
 * stylesheet needs the matching change in the expected lists.
 */
#include "page_fixture.h"

#include "file_tree_support.h"

// writeTextFile creates missing folders, so nested names such as "css/frames" need no separate
// step.
QString makePageFixture(const QString& parent)
{
    const QString root = parent + QStringLiteral("/site");
    // Joins the root and a relative name with "/", so "css/site.php" lands at
    // <parent>/site/css/site.php.
    const auto write = [&root](const char* name, const QByteArray& content) {
        writeTextFile(root + QLatin1Char('/') + QLatin1String(name), content);
    };
    // Mixes references that count with ones that must not: inside the title, a comment, template,
    // textarea or noscript, a data URL, and a script of type text/template. It also holds choices
    // to be resolved. At 1280 pixels and ratio 1, the 640w/1280w/1920w srcset expects
    // img/w-1280.jpg. The picture skips the max-width 600 source, the empty and unknown-type
    // sources, and takes large.webp. The video skips the flv source for clip.webm. Two more
    // spellings of img/photo-1x.jpg add no entry to the expected list.
    write("index.html", R"x(<!DOCTYPE html>
<html><head>
<title>Start <img src="title.png"></title>
<link rel="stylesheet" href="css/site.php">
<link rel="shortcut icon" href="/favicon.ico?v=3">
<link rel="preload" as="font" href="fonts/extra.bin" crossorigin>
<link rel="alternate" type="application/rss+xml" href="feed.xml">
<link rel="prefetch" href="next.html">
<script src="js/app.js"></script>
<script src="https://cdn.example.com/lib.js?v=1"></script>
<script type="text/template" src="js/template.js"></script>
<style>body { background: url("img/bg.png") }</style>
</head><body>
<a href="linked.html">Weiter</a>
<!-- <img src="comment.png"> -->
<template><img src="template.png"></template>
<textarea><img src="textarea.png"></textarea>
<noscript><img src="noscript.png"></noscript>
<img src="img/photo.jpg" srcset="img/photo-1x.jpg 1x, img/photo-2x.jpg 2x" alt="">
<img srcset="img/w-640.jpg 640w, img/w-1280.jpg 1280w, img/w-1920.jpg 1920w" src="img/w-fallback.jpg">
<picture>
  <source media="(max-width: 600px)" srcset="img/small.webp">
  <source srcset=" , ">
  <source type="image/x-unknown" srcset="img/unknown.xyz">
  <source type="image/webp" srcset="img/large.webp 1x, img/large-2x.webp 2x">
  <img src="img/pic-fallback.jpg">
</picture>
<div style="background-image: url('img/inline.png')"></div>
<img src="data:image/png;base64,iVBORw0KGgo=">
<img src="img/missing.png">
<img src="./img/../img/photo-1x.jpg">
<img src="img/photo%2D1x.jpg#top">
<video poster="media/poster.jpg">
  <source src="media/clip.flv" type="video/x-flv">
  <source src="media/clip.webm" type="video/webm">
  <track kind="captions" src="media/subs.vtt">
</video>
<iframe src="frames/frame.html"></iframe>
<input type="image" src="img/button.gif" alt="Los">
<object data="media/doc.pdf"></object>
<embed src="media/anim.swf">
<audio src="media/sound.mp3"></audio>
<img src="//cdn.example.com/pixel.gif">
</body></html>
)x");
    // The link in index.html, not the .php name, makes this a stylesheet. Only what applies is
    // expected: bg.png from the body rule, and x.woff2 as the first readable format of the font
    // the body uses. The url inside the comment, the one inside a content string, the h2, hover
    // and print rules, the unused font and the @import after the rules add nothing.
    write("css/site.php", R"x(@charset "utf-8";
@import url("base.css");
@import 'print.css' print;
/* body { background: url(comment.png) } */
body { background: url(../img/bg.png); font-family: "X", sans-serif; }
h2 { background: url(../img/h2.png); }
a:hover { background: url(../img/hover.png); }
@media print { body { background: url(../img/print-bg.png); } }
@font-face { font-family: X; src: url(../fonts/x.eot);
  src: url(../fonts/x.eot?#iefix) format("embedded-opentype"), url("../fonts/x.woff2") format("woff2"),
  url(../fonts/x.woff) format("woff"); }
@font-face { font-family: Unused; src: url(../fonts/unused.woff2) format("woff2"); }
.a::before { content: "url(not-a-url.png)"; }
@import url(late.css);
)x");
    // Imports site.php back, forming a cycle; each stylesheet still appears once in the expected
    // list.
    write("css/base.css", R"x(@import "site.php";
h1 { background: url(/img/h1.png) no-repeat; }
)x");
    // An empty stylesheet is still loaded and listed.
    write("css/print.css", "");
    // Unquoted attributes, a second load of base.css and an iframe back to index.html; the
    // expected list adds frame.html and f.png but neither base.css nor index.html again.
    write("frames/frame.html", R"x(<!DOCTYPE html>
<link rel=stylesheet href="../css/base.css">
<img src=f.png>
<iframe src="../index.html"></iframe>
)x");
    // The base href makes "photo-1x.jpg" resolve to img/photo-1x.jpg. "/css/../img/h1.png"
    // resolves to img/h1.png. "../../outside.png" points above the root and is not expected.
    write("other/page.html", R"x(<!DOCTYPE html>
<html><head><base href="../img/">
<link rel="modulepreload" href="/js/module.mjs">
</head><body>
<img src="photo-1x.jpg">
<img src="../../outside.png">
<img src="/css/../img/h1.png">
</body></html>
)x");
    // Decoy files such as comment.png and not-a-url.png exist, so an entry for one of them cannot
    // be explained by a missing file. img/missing.png is not written, so index.html refers to one
    // file that does not exist.
    for (const char* name :
         {"favicon.ico",     "fonts/extra.bin",   "fonts/x.woff2",      "js/app.js",
          "js/template.js",  "js/module.mjs",     "img/bg.png",         "img/h1.png",
          "img/photo.jpg",   "img/photo-1x.jpg",  "img/photo-2x.jpg",   "img/w-640.jpg",
          "img/w-1280.jpg",  "img/w-1920.jpg",    "img/w-fallback.jpg", "img/small.webp",
          "img/unknown.xyz", "img/large.webp",    "img/large-2x.webp",  "img/pic-fallback.jpg",
          "img/inline.png",  "img/button.gif",    "media/poster.jpg",   "media/clip.flv",
          "media/clip.webm", "media/subs.vtt",    "media/doc.pdf",      "media/anim.swf",
          "media/sound.mp3", "frames/f.png",      "title.png",          "template.png",
          "textarea.png",    "noscript.png",      "comment.png",        "linked.html",
          "feed.xml",        "next.html",         "css/late.css",       "not-a-url.png",
          "img/h2.png",      "img/hover.png",     "img/print-bg.png",   "fonts/x.eot",
          "fonts/x.woff",    "fonts/unused.woff2"})
        write(name, QByteArray(1000, 'x'));
    return root;
}

// Order matters: the document's own references in the order they appear, then what the styles
// fetch once rendered, then the icon.
QList<ExpectedFile> expectedIndexFiles()
{
    return {
        {"index.html", "document"},
        {"css/site.php", "stylesheet"},
        {"css/base.css", "stylesheet"},
        {"css/print.css", "stylesheet"},
        {"fonts/extra.bin", "font"},
        {"js/app.js", "script"},
        {"https://cdn.example.com/lib.js?v=1", "third-party"},
        {"img/photo-1x.jpg", "image"},
        {"img/w-1280.jpg", "image"},
        {"img/large.webp", "image"},
        {"media/poster.jpg", "image"},
        {"media/clip.webm", "media"},
        {"media/subs.vtt", "other"},
        {"frames/frame.html", "document"},
        {"frames/f.png", "image"},
        {"img/button.gif", "image"},
        {"media/doc.pdf", "other"},
        {"media/anim.swf", "other"},
        {"media/sound.mp3", "media"},
        {"https://cdn.example.com/pixel.gif", "third-party"},
        // What the styles fetch once the page is rendered: only rules that apply, and only the
        // font the text uses, in its first format a browser reads.
        {"img/bg.png", "image"},
        {"img/inline.png", "image"},
        {"fonts/x.woff2", "font"},
        // The icon, which the browser asks for once the page has loaded.
        {"favicon.ico", "image"},
    };
}

// Shorter because this page only loads a module script and two images, both resolved through its
// base href or dot segments.
QList<ExpectedFile> expectedOtherPageFiles()
{
    return {
        {"other/page.html", "document"},
        {"js/module.mjs", "script"},
        {"img/photo-1x.jpg", "image"},
        {"img/h1.png", "image"},
    };
}
