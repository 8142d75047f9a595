// Converting HTML documents to RTF: a 1 MB package document made of ordinary markup
// (headings, paragraphs with formatting and links, lists, tables, entities), and a 1 MB
// page of plain text.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/webview/HtmlToRtf.h"

namespace {

std::string OneMegabyteDocument() {
    // List items, rows and cells have no end tags, which HTML allows, so the run also covers
    // elements that end implicitly.
    const std::string section =
        "<h2>Section</h2>\n<p>This package installs <b>three sample files</b> and a <i>shortcut</i>; see "
        "<a href=\"http://www.example.com/demo\">our web site</a> &amp; the <font color=\"#008000\" size=4>notes</font>. "
        "Caf&eacute; &mdash; 2&frac12; &euro;.</p>\n"
        "<ul><li>The <span style=\"color:red; font-weight:bold\">program</span> itself<li>A read-me file"
        "<ol type=a><li>prices<li>tables</ol></ul>\n"
        "<table border=1><tr><th>File<th>Size<tr><td>demo.exe<td align=right>120 KB"
        "<tr><td>readme.txt<td align=right>4 KB</table>\n"
        "<pre>  C:\\Program Files\\Demo\\demo.exe  /quiet\n</pre><hr>\n";
    // Whole sections are added until 1,048,576 bytes are reached, so no tag is cut and the text
    // overshoots by less than one section plus the closing tags.
    std::string html = "<html><head><title>Demo</title></head><body>\n";
    while (html.size() < (1u << 20)) html += section;
    return html + "</body></html>\n";
}

std::string OneMegabyteOfText() {
    std::string html = "<html><body><p>";
    while (html.size() < (1u << 20)) html += "The quick brown fox jumps over the lazy dog. ";
    return html;
}

// The HTML is built by the caller, before the loop, so only the conversion and the release of its
// document are timed. The RTF size reported is that of the last pass.
void Convert(benchmark::State& state, const std::string& html) {
    size_t out = 0;
    for (auto _ : state) {
        RtfDocument document = HtmlToRtf(html);
        out = document.rtf.size();
        benchmark::DoNotOptimize(document);
    }
    // Throughput counts the HTML read, not the RTF made: 1 MB converted in 10 ms shows as about
    // 100 MB/s whatever the output size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
    state.counters["rtf_bytes"] = static_cast<double>(out);
}

void BM_HtmlToRtf_Document1MB(benchmark::State& state) { Convert(state, OneMegabyteDocument()); }
void BM_HtmlToRtf_PlainText1MB(benchmark::State& state) { Convert(state, OneMegabyteOfText()); }

}  // namespace

BENCHMARK(BM_HtmlToRtf_Document1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlToRtf_PlainText1MB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
