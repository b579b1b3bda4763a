#!/usr/bin/env python3
"""Generates docs/messages.md: every line the library can print, read from
the sources, with the function that prints it, what happens after it, and the
tests whose text contains it.

    python3 tools/messages.py --write   regenerate docs/messages.md
    python3 tools/messages.py --check   fail if docs/messages.md is stale or a
                                        message has no covering test
    python3 tools/messages.py           print the table

A message is a string literal that reaches puts, printf, fputs or fprintf in
the library's sources (every C++ file below src/; nothing else is read),
directly or through a helper's parameter (fatal, fatal_printf, a checker
handed the text; a helper's printf("%s\\n", msg) passes msg on as puts
does). Its outcome is read from the statement that prints it and the one
after (a flush skipped): exit(...) means the process ends, return X that the
function returns X (a helper's false or null is followed to its callers),
anything else that the call goes on. A test covers a message when a file under tests/ contains
its text (a printf format with its conversions read as numbers) as a printed
line, i.e. after a quote or a newline escape, and calls one of the entry
points that reach it.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = os.path.join(ROOT, "docs", "messages.md")
# The printing calls, with the index of the argument that holds the text.
SINKS = {"puts": 0, "printf": 0, "fputs": 0, "fprintf": 1}
# The library's sources: every C++ file below src/.
SOURCE_EXTS = (".cpp", ".cc", ".cxx", ".h", ".hpp", ".hh", ".inc", ".ipp")
# A call: a name, template arguments perhaps, then its argument list.
CALL = r"([A-Za-z_]\w*)\s*(?:<[^;(){}<>]*>)?\s*\("
NOT_CALLS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "static_assert", "__asm__", "asm",
             "volatile", "defined", "alignof", "alignas", "decltype", "__attribute__", "__declspec", "noexcept"}


def without_attributes(head):
    """A declaration with its __attribute__((...)), alignas(...) and [[...]]
    specifiers blanked, so that the first name before a '(' is the function's."""
    out = head
    for m in list(re.finditer(r"\b(__attribute__|__declspec|alignas)\s*\(", head))[::-1]:
        depth, j = 0, m.end() - 1
        while j < len(head):
            depth += {"(": 1, ")": -1}.get(head[j], 0)
            if depth == 0:
                break
            j += 1
        out = out[:m.start()] + " " * (j + 1 - m.start()) + out[j + 1:]
    return re.sub(r"\[\[.*?\]\]", lambda m: " " * len(m.group()), out)


def sources(sub, exts):
    out = []
    for base, _, files in os.walk(os.path.join(ROOT, sub)):
        out += [os.path.join(base, f) for f in sorted(files) if f.endswith(exts)]
    return sorted(out)


class Source:
    """A C++ file with comments blanked, string literals kept apart and the
    function bodies found by brace matching."""

    def __init__(self, path):
        self.path = path
        self.rel = os.path.relpath(path, ROOT)
        text = open(path, encoding="utf-8").read()
        code, self.literals = [], {}  # literal start (the quote) -> its text
        i, n = 0, len(text)
        while i < n:
            c = text[i]
            line_start = text.rfind("\n", 0, i) + 1
            if c == "#" and not text[line_start:i].strip():
                # A preprocessor line, indented or not, with its continuations.
                j = i
                while True:
                    j = text.find("\n", j)
                    if j < 0 or text[j - 1] != "\\":
                        break
                    j += 1
                j = n if j < 0 else j
                code.append(re.sub(r"[^\n]", " ", text[i:j]))
                i = j
            elif text.startswith("//", i):
                j = text.find("\n", i)
                j = n if j < 0 else j
                code.append(" " * (j - i))
                i = j
            elif text.startswith("/*", i):
                j = text.find("*/", i)
                j = n if j < 0 else j + 2
                code.append(re.sub(r"[^\n]", " ", text[i:j]))
                i = j
            elif c == '"' and re.search(r"(?<![\w])(?:u8|u|U|L)?R$", text[line_start:i]):
                # A raw string: R"delim( ... )delim".
                open_paren = text.find("(", i)
                close = ')' + text[i + 1:open_paren] + '"'
                j = text.find(close, open_paren)
                j = n - len(close) if j < 0 else j
                self.literals[i] = text[open_paren + 1:j]
                end = j + len(close)
                code.append('"' + re.sub(r"[^\n]", "_", text[i + 1:end - 1]) + '"')
                i = end
            elif c == "'" and re.search(r"(?<![\w.])\.?[0-9][\w.]*$", text[line_start:i]):
                # A digit separator inside a number (1'000'000), not a character.
                code.append(c)
                i += 1
            elif c == '"' or (c == "'"):
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                if j >= n or text[j] == "\n":
                    # Unterminated (not valid C++): blank to the end of the line.
                    code.append(c + "_" * (j - i - 1))
                    i = j
                    continue
                if c == '"':
                    self.literals[i] = text[i + 1:j]
                code.append(c + "_" * (j - i - 1) + c)
                i = j + 1
            else:
                code.append(c)
                i += 1
        self.code = "".join(code)
        self.functions = self._functions()

    def _functions(self):
        """(name, header start, body start, body end) of every function."""
        found, stack, last = [], [], 0
        for m in re.finditer(r"[{};]", self.code):
            c, at = m.group(), m.start()
            if c == "{":
                head = self.code[last:at]
                kind = "block"
                if not stack or stack[-1][0] == "scope":
                    if re.search(r"\b(namespace|struct|class|union|enum)\b|extern\s+\"", head):
                        kind = "scope"
                    elif "(" in head and not re.search(r"=\s*$|\)\s*:\s*$", head.strip() + " "):
                        name = re.search(r"([A-Za-z_]\w*)\s*\(", without_attributes(head))
                        if name and name.group(1) not in NOT_CALLS:
                            kind = "fn:" + name.group(1)
                stack.append((kind.split(":")[0], kind[3:] if kind.startswith("fn:") else None, at))
                last = at + 1
            elif c == "}":
                if stack:
                    kind, name, start = stack.pop()
                    if kind == "fn":
                        found.append((name, start, at))
                last = at + 1
            else:
                last = at + 1
        return found

    def function_at(self, pos):
        inner = None
        for name, start, end in self.functions:
            if start < pos < end and (inner is None or start > inner[1]):
                inner = (name, start, end)
        return inner

    def line_of(self, pos):
        return self.code.count("\n", 0, pos) + 1


def call_around(code, pos):
    """The call whose argument list holds position pos: (name, argument
    index, position of its '(' and of its ')')."""
    depth, commas, i = 0, 0, pos - 1
    while i >= 0:
        c = code[i]
        if c in ")]":
            depth += 1
        elif c in "([":
            if depth == 0:
                if c == "[":
                    return None
                break
            depth -= 1
        elif c == "," and depth == 0:
            commas += 1
        elif c in ";{}" and depth == 0:
            return None
        i -= 1
    if i < 0:
        return None
    name = re.search(r"([A-Za-z_]\w*)\s*$", code[:i])
    if not name:
        return None
    depth, j = 0, i
    while j < len(code):
        if code[j] == "(":
            depth += 1
        elif code[j] == ")":
            depth -= 1
            if depth == 0:
                break
        j += 1
    return name.group(1), commas, i, j


# A format that prints its string argument as it is: printf("%s\n", msg)
# prints msg's text as puts(msg) does.
PASS_THROUGH = re.compile(r"^%s(\\n)?$")


def format_of(f, open_, close, index):
    """The literal that is argument number index of the call whose argument
    list spans open_ .. close in f, or None."""
    for pos, text in f.literals.items():
        if open_ < pos < close:
            call = call_around(f.code, pos)
            if call and call[2] == open_ and call[1] == index:
                return text
    return None


def statement_end(code, pos):
    depth = 0
    for j in range(pos, len(code)):
        c = code[j]
        if c in "({[":
            depth += 1
        elif c in ")}]":
            if depth == 0:
                return j
            depth -= 1
        elif c == ";" and depth == 0:
            return j
    return len(code)


def outcome_after(code, call_end):
    """What follows a printing call: ('exits', None), ('returns', X) or
    ('goes on', None), from the rest of its statement and the next one."""
    end = statement_end(code, call_end + 1)
    rest = code[call_end + 1:end]
    m = re.match(r"\s*,\s*(.+)$", rest, re.S)
    stmt_start = code.rfind(";", 0, call_end)
    stmt_start = max(stmt_start, code.rfind("{", 0, call_end), code.rfind("}", 0, call_end), code.rfind(":", 0, call_end))
    if m and re.search(r"\breturn\b", code[stmt_start:call_end]):
        return "returns", m.group(1).strip()
    nxt_end = statement_end(code, end + 1)
    nxt = code[end + 1:nxt_end].strip() if end < len(code) and code[end] == ";" else ""
    # A flush of the stream between the print and what follows changes nothing.
    while re.match(r"(std::)?fflush\s*\(", nxt) and nxt_end < len(code) and code[nxt_end] == ";":
        end, nxt_end = nxt_end, statement_end(code, nxt_end + 1)
        nxt = code[end + 1:nxt_end].strip()
    if re.match(r"(std::)?_?exit\s*\(", nxt):
        return "exits", None
    # A return of a constant (a code, false, null) is the failure's answer;
    # returning a computed value is the call going on as usual.
    m = re.match(r"return\b\s*(-?\d+|false|nullptr|NULL|k[A-Z]\w*)\s*$", nxt, re.S)
    if m:
        return "returns", m.group(1)
    return "goes on", None


class Library:
    def __init__(self):
        self.files = [Source(p) for p in sources("src", SOURCE_EXTS)]
        header = open(os.path.join(ROOT, "include", "sparsemod.h"), encoding="utf-8").read()
        # Declarations only: the macro's own definition is a preprocessor line.
        header = "\n".join(line for line in header.splitlines() if not line.lstrip().startswith("#"))
        self.exported = set(re.findall(r"SPARSEMOD_API[^;(]*?\b([A-Za-z_]\w*)\s*\(", without_attributes(header)))
        self.defs = {}  # name -> [(Source, start, end)]
        for f in self.files:
            for name, start, end in f.functions:
                self.defs.setdefault(name, []).append((f, start, end))
        self.callees = {}
        for name, places in self.defs.items():
            called = set()
            for f, start, end in places:
                called |= {c for c in re.findall(CALL, f.code[start:end]) if c in self.defs and c != name}
            self.callees[name] = called

    def exported_callers(self, fn):
        """Exported functions whose call graph reaches fn (fn itself if exported)."""
        out = set()
        for e in self.exported:
            seen, todo = set(), [e]
            while todo:
                g = todo.pop()
                if g == fn:
                    out.add(e)
                    break
                if g in seen:
                    continue
                seen.add(g)
                todo += self.callees.get(g, ())
        return sorted(out)

    def parameter_sinks(self, fn, index, depth=0):
        """Where argument number index of fn goes: [(outcome, value)] of every
        printing call it reaches in fn's body."""
        out = []
        for f, start, end in self.defs.get(fn, ()):
            head = f.code[f.code.rfind(";", 0, start) + 1:start]
            params = head[head.find("(") + 1:head.rfind(")")].split(",")
            if index >= len(params):
                continue
            pname = re.findall(r"[A-Za-z_]\w*", params[index])
            if not pname:
                continue
            for m in re.finditer(r"\b%s\b" % re.escape(pname[-1]), f.code[start:end]):
                call = call_around(f.code, start + m.start())
                if call is None:
                    continue
                name, arg, open_, close = call
                if name in SINKS and (arg == SINKS[name] or (
                        arg > SINKS[name] and PASS_THROUGH.match(format_of(f, open_, close, SINKS[name]) or ""))):
                    out.append(self.resolve(f, start, outcome_after(f.code, close)))
                elif name not in SINKS and name in self.defs and depth < 4:
                    out += self.parameter_sinks(name, arg, depth + 1)
        return out

    def resolve(self, f, pos, outcome):
        """A helper's 'return false' (or null) followed to what its callers do."""
        kind, value = outcome
        if kind != "returns" or value not in ("false", "nullptr", "NULL"):
            return outcome
        fn = f.function_at(pos)
        results = set()
        for g in self.files:
            for m in re.finditer(r"\b%s\s*(?:<[^;(){}]*>)?\s*\(" % re.escape(fn[0]), g.code):
                caller = g.function_at(m.start())
                if caller is None or caller[0] == fn[0]:
                    continue
                start = max(g.code.rfind(c, 0, m.start()) for c in ";{}") + 1
                stmt = g.code[start:statement_end(g.code, start) + 1]
                if re.search(r"\bexit\s*\(", stmt):
                    results.add(("exits", None, caller[0]))
                else:
                    r = re.search(r"\breturn\b\s*([^;]*)", stmt)
                    results.add(("returns", r.group(1).strip() if r else None, caller[0]))
        if not results:
            return outcome
        return "per caller", "; ".join(
            "%s in %s" % ("exits" if k == "exits" else "returns %s" % v, c) for k, v, c in sorted(results, key=lambda t: t[2]))

    def messages(self):
        """Every (text, kind, function, outcome, file:line) printed."""
        rows = []
        for f in self.files:
            for pos, text in sorted(f.literals.items()):
                call = call_around(f.code, pos)
                if call is None:
                    continue
                name, arg, _, close = call
                fn = f.function_at(pos)
                if fn is None:
                    continue
                if name in SINKS:
                    if arg != SINKS[name] or PASS_THROUGH.match(text):
                        continue
                    outs = [self.resolve(f, pos, outcome_after(f.code, close))]
                    kind = name
                elif name in self.defs:
                    outs = self.parameter_sinks(name, arg)
                    kind = name
                else:
                    continue
                for out in dict.fromkeys(outs):
                    rows.append({"text": text, "via": kind, "function": fn[0], "outcome": out, "file": f.rel,
                                 "where": "%s:%d" % (f.rel, f.line_of(pos))})
        return rows


def by_place(rows):
    """The rows keyed by file, function and message (no line numbers, so that
    code moving above or around a message leaves its row as it is): one row per
    file, function, text and outcome, with the number of places that print it,
    sorted by file, then function, then the order within the function."""
    merged = {}
    for r in rows:
        key = (r["file"], r["function"], r["text"], r["via"], r["outcome"])
        if key in merged:
            merged[key]["places"] += 1
        else:
            merged[key] = dict(r, places=1, order=len(merged))
    return sorted(merged.values(), key=lambda r: (r["file"], r["function"], r["order"]))


def source_cell(r):
    return r["file"] if r["places"] == 1 else "%s (%d places)" % (r["file"], r["places"])


def test_pattern(text, via):
    """A regex over test sources that finds the printed line: a printf format's
    conversions are numbers, and the line starts after a quote or a newline
    escape."""
    parts = re.split(r"%(?:ll|l|z)?[dui]", text)
    body = r"-?\d+".join(re.escape(p) for p in parts)
    if not text.endswith("\\n"):
        body += r'(?:\\n|")'
    return re.compile(r'(?:"|\\n)' + body)


def covering_tests(text, via, names, tests):
    """Test files that contain the printed line and call one of the entry
    points (or the printing function itself)."""
    pat = test_pattern(text, via)
    calls = re.compile(r"\b(%s)\s*\(" % "|".join(re.escape(n) for n in names))
    return [rel for rel, src in tests if pat.search(src) and calls.search(src)]


def describe(outcome):
    kind, value = outcome
    if kind == "exits":
        return "exits, status 1"
    if kind == "returns":
        return "returns %s" % value if value else "returns"
    if kind == "per caller":
        return value
    return "goes on"


def cell(s):
    return s.replace("|", "\\|")


def render(lib, rows, tests):
    """The table, and every message printed (one entry per place, for the
    check)."""
    out_formats = by_place([r for r in rows if "print" in r["function"]])
    msgs = [r for r in rows if "print" not in r["function"]]
    for r in msgs:
        r["tests"] = covering_tests(r["text"], r["via"], lib.exported_callers(r["function"]) + [r["function"]], tests)
    covered = sum(bool(r["tests"]) for r in msgs)
    texts = sorted({r["text"] for r in msgs})
    lines = []
    lines.append("# Messages of the library")
    lines.append("")
    lines.append("<!-- Generated by tools/messages.py from src/ and tests/; do not edit by hand. -->")
    lines.append("Regenerate with `python3 tools/messages.py --write` (CI runs `--check`).")
    lines.append("")
    lines.append("Every line the library prints on standard output, the file and function that print it,")
    lines.append("what happens next, and the tests whose text contains it. \"Entry points\" are the exported")
    lines.append("functions whose call graph reaches the printing function (reachable by the code, not")
    lines.append("necessarily by every input). Formats with `%d`/`%lld` are matched in the tests with")
    lines.append("numbers in their place. Rows are keyed by file and function, not by line, so only a change")
    lines.append("of a message (or of where it is printed, or of its tests) changes the table.")
    lines.append("")
    lines.append("%d messages (%d distinct texts) at %d places; %d of %d covered by a test."
                 % (len(msgs), len(texts), len({r["where"] for r in msgs}), covered, len(msgs)))
    lines.append("")
    lines.append("| Message | Printed in | Entry points | Outcome | Source | Covering tests |")
    lines.append("|---|---|---|---|---|---|")
    for r in by_place(msgs):
        entry = lib.exported_callers(r["function"])
        lines.append("| `%s` | `%s` | %s | %s | %s | %s |" % (
            cell(r["text"]), r["function"], ", ".join("`%s`" % e for e in entry) or "-", cell(describe(r["outcome"])),
            source_cell(r), ", ".join(r["tests"]) or "**none**"))
    lines.append("")
    lines.append("## Output formats")
    lines.append("")
    lines.append("The printing functions' own formats (not diagnostics):")
    lines.append("")
    lines.append("| Format | Printed in | Source |")
    lines.append("|---|---|---|")
    for r in out_formats:
        lines.append("| `%s` | `%s` | %s |" % (cell(r["text"]), r["function"], source_cell(r)))
    lines.append("")
    return "\n".join(lines), msgs


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    g = ap.add_mutually_exclusive_group()
    g.add_argument("--write", action="store_true", help="regenerate docs/messages.md")
    g.add_argument("--check", action="store_true", help="fail if docs/messages.md is stale or a message is uncovered")
    args = ap.parse_args()
    lib = Library()
    tests = [(os.path.relpath(p, ROOT), open(p, encoding="utf-8").read()) for p in sources("tests", (".cpp", ".h", ".c"))]
    doc, msgs = render(lib, lib.messages(), tests)
    uncovered = [r for r in msgs if not r["tests"]]
    if args.write:
        os.makedirs(os.path.dirname(DOC), exist_ok=True)
        with open(DOC, "w", encoding="utf-8") as f:
            f.write(doc)
        print("wrote %s: %d messages, %d uncovered" % (os.path.relpath(DOC, ROOT), len(msgs), len(uncovered)))
        return 0
    if args.check:
        ok = True
        current = open(DOC, encoding="utf-8").read() if os.path.exists(DOC) else ""
        if current != doc:
            print("docs/messages.md is out of date: run python3 tools/messages.py --write")
            ok = False
        for r in uncovered:
            print("no test covers %r (%s, %s)" % (r["text"], r["function"], r["where"]))
            ok = False
        if ok:
            print("docs/messages.md is current; all %d messages covered" % len(msgs))
        return 0 if ok else 1
    sys.stdout.write(doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
