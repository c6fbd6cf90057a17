#pragma once

// The style sheet of every page the report writes, so that pages linked to
// one another read alike.
inline constexpr const char* pageStyle = R"(
body { font-family: sans-serif; margin: 1.5em auto; max-width: 1200px; padding: 0 1em;
       color: #222; line-height: 1.4; overflow-wrap: break-word; }
h1 { font-size: 1.5em; } h2 { font-size: 1.25em; margin-top: 2em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1.05em; margin-top: 1.5em; }
#answer h2 { margin-top: 1em; }
p.answer { font-size: 1.1em; margin: 0.4em 0; }
.table-box { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; margin: 0.5em 0; font-size: 0.9em; }
th, td { border: 1px solid #ddd; padding: 0.2em 0.5em; text-align: right; vertical-align: top; }
th { background: #f3f3f3; } td.text, th.text { text-align: left; }
table.summary td:last-child, table.summary th:last-child { text-align: left; min-width: 16em; }
dl.facts { display: grid;
           grid-template-columns: max-content minmax(0, 1fr) max-content minmax(0, 1fr);
           gap: 0.15em 0.8em; font-size: 0.9em; }
dl.facts dt { color: #555; } dl.facts dd { margin: 0; min-width: 0; }
details > summary { cursor: pointer; }
.spread { color: #777; font-size: 0.85em; white-space: nowrap; }
.note { color: #8a4b00; } .missing { color: #a00; font-weight: bold; } .key { font-size: 0.9em; }
figure { margin: 1em 0; } figure svg { width: 100%; height: auto; max-width: 960px; display: block; }
figcaption { font-size: 0.85em; color: #555; }
code { background: #f3f3f3; padding: 0 0.2em; overflow-wrap: anywhere; }
@media (max-width: 700px) {
  body { padding: 0 0.5em; }
  dl.facts { grid-template-columns: minmax(0, max-content) minmax(0, 1fr); }
  dl.facts dt { overflow-wrap: anywhere; }
}
)";
