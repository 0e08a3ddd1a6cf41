"""Whether "Evaluate Expression" can read an expression, read as the setup's check reads it
(setup/engine/script/conditions.cpp): each "$" stands for a double quote, so a reference $NAME$
reads as a quoted text; the whole is one chain of quoted comparisons (= <> < <= > >=) joined by
lower-case "and" or "or", with parentheses nested at most MAX_DEPTH deep."""

MAX_DEPTH = 200  # kMaxExpressionDepth
OPERATORS = ("=", "<>", "<", "<=", ">", ">=")


class _Reader:
    def __init__(self, text):
        self.s = text
        self.p = 0
        self.depth = 0

    def chain(self):
        if not self.primary():
            return False
        while True:
            self.blanks()
            if self.p >= len(self.s) or self.s[self.p] == ")":
                return True
            connective = self.word()
            if not self.primary() or connective not in ("and", "or"):
                return False

    def primary(self):
        self.blanks()
        if self.p >= len(self.s):
            return False
        if self.s[self.p] == "(":
            self.depth += 1
            if self.depth > MAX_DEPTH:
                return False
            self.p += 1
            ok = self.chain()
            self.depth -= 1
            self.blanks()
            if not ok or self.p >= len(self.s) or self.s[self.p] != ")":
                return False
            self.p += 1
            return True
        return self.s[self.p] == '"' and self.comparison()

    def comparison(self):
        self.blanks()
        if not self.quoted():
            return False
        self.blanks()
        op = self.word()
        self.blanks()
        if not self.quoted():
            return False
        self.blanks()
        return op in OPERATORS

    def quoted(self):
        if self.p >= len(self.s) or self.s[self.p] != '"':
            return False
        self.p += 1
        while self.p < len(self.s):
            ch = self.s[self.p]
            self.p += 1
            if ch != '"':
                continue
            if self.p < len(self.s) and self.s[self.p] == '"':
                self.p += 1
            else:
                return True
        return False

    def word(self):
        start = self.p
        while self.p < len(self.s) and self.s[self.p] not in ' "':
            self.p += 1
        return self.s[start:self.p]

    def blanks(self):
        while self.p < len(self.s) and self.s[self.p] == " ":
            self.p += 1


def expression_valid(text):
    reader = _Reader("(" + text.replace("$", '"') + ")")
    return reader.chain() and reader.p >= len(reader.s)
