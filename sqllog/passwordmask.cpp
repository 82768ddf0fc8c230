#include "passwordmask.h"

#include <QList>

#include <array>

namespace {

enum class Kind { Word, Literal, Backtick, Symbol, End };

struct Token
{
    Kind kind = Kind::End;
    qsizetype start = 0;
    qsizetype end = 0;
};

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
           || u == '$' || u > 0x7f;
}

// Reads the statement as the server's parser does: blanks and comments between any two tokens, quoted
// literals with backslash escapes and doubled quotes, names in backticks. The text of an executable
// comment (/*! ... */, /*M! ... */) is read as statement text, for the server runs it.
class Scanner
{
public:
    Scanner(const QString &text, bool backslashEscapes)
        : m_text(text)
        , m_backslashEscapes(backslashEscapes)
    {
    }

    Token next()
    {
        skipBlanksAndComments();
        const qsizetype start = m_at;
        if (m_at >= m_text.size())
            return {Kind::End, start, start};
        const QChar c = m_text.at(m_at);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            skipQuoted(c);
            return {c == QLatin1Char('`') ? Kind::Backtick : Kind::Literal, start, m_at};
        }
        if (isWordChar(c)) {
            while (m_at < m_text.size() && isWordChar(m_text.at(m_at)))
                ++m_at;
            return {Kind::Word, start, m_at};
        }
        ++m_at;
        return {Kind::Symbol, start, m_at};
    }

private:
    bool at(qsizetype i, const char *text) const
    {
        return QStringView(m_text).mid(i).startsWith(QLatin1String(text));
    }

    void skipBlanksAndComments()
    {
        while (m_at < m_text.size()) {
            const QChar c = m_text.at(m_at);
            if (c.isSpace()) {
                ++m_at;
            } else if (at(m_at, "/*!") || at(m_at, "/*M!")) {
                // An executable comment: its marker and version number go, its text stays.
                m_at += at(m_at, "/*!") ? 3 : 4;
                while (m_at < m_text.size() && m_text.at(m_at).isDigit())
                    ++m_at;
            } else if (at(m_at, "*/")) {
                m_at += 2; // the end of an executable comment
            } else if (at(m_at, "/*")) {
                const qsizetype end = m_text.indexOf(QLatin1String("*/"), m_at + 2);
                m_at = end < 0 ? m_text.size() : end + 2;
            } else if (c == QLatin1Char('#')
                       || (at(m_at, "--") && (m_at + 2 >= m_text.size() || m_text.at(m_at + 2).isSpace()))) {
                const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_at);
                m_at = end < 0 ? m_text.size() : end + 1;
            } else {
                return;
            }
        }
    }

    // Past a quoted literal or name; one left open runs to the end of the text (a password being typed).
    void skipQuoted(QChar quote)
    {
        const bool escapes = m_backslashEscapes && quote != QLatin1Char('`');
        for (++m_at; m_at < m_text.size(); ++m_at) {
            const QChar c = m_text.at(m_at);
            if (escapes && c == QLatin1Char('\\')) {
                ++m_at;
            } else if (c == quote) {
                if (m_at + 1 < m_text.size() && m_text.at(m_at + 1) == quote) {
                    ++m_at;
                    continue;
                }
                ++m_at;
                return;
            }
        }
        m_at = m_text.size();
    }

    const QString &m_text;
    const bool m_backslashEscapes;
    qsizetype m_at = 0;
};

// The characters of the statement to hide: the inside of each password literal.
struct Hidden
{
    QList<bool> at;        // per character of the statement
    bool openAtEnd = false; // a password literal runs unterminated to the end of the text
    QChar openQuote;
};

// One reading of the statement, with or without backslash escapes in literals (NO_BACKSLASH_ESCAPES).
void findPasswords(const QString &statement, bool backslashEscapes, Hidden &hidden)
{
    Scanner scanner(statement, backslashEscapes);
    const auto hide = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            hidden.at[i] = true;
    };
    const auto text = [&](const Token &t) { return QStringView(statement).mid(t.start, t.end - t.start); };
    const auto is = [&](const Token &t, const char *word) {
        return t.kind == Kind::Word && text(t).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    // PASSWORD, OLD_PASSWORD, MASTER_PASSWORD, SOURCE_PASSWORD, `password`, ...
    const auto endsInPassword = [&](const Token &t) {
        QStringView name = text(t);
        if (t.kind == Kind::Backtick)
            name = name.mid(1, name.size() - 2);
        else if (t.kind != Kind::Word)
            return false;
        return name.endsWith(QLatin1String("PASSWORD"), Qt::CaseInsensitive);
    };
    const auto isSymbol = [&](const Token &t, char c) {
        return t.kind == Kind::Symbol && statement.at(t.start) == QLatin1Char(c);
    };

    // The two tokens before the current one; a character set introducer (_utf8mb4'x', N'x') is not one.
    std::array<Token, 2> before{};
    bool identified = false;  // IDENTIFIED came earlier in this statement
    bool setPassword = false; // the statement is SET PASSWORD ...
    bool afterEquals = false; // ... and its "=" came
    bool maskedBefore = false;
    int inPasswordCall = 0;   // parentheses open since PASSWORD( or OLD_PASSWORD(

    for (Token t = scanner.next(); t.kind != Kind::End; t = scanner.next()) {
        if (t.kind == Kind::Literal) {
            const Token &p = before[1];
            const Token &pp = before[0];
            const bool masked =
                maskedBefore // 'a' 'b' is one literal
                || (identified && (is(p, "BY") || is(p, "AS") || is(p, "USING") || is(p, "REPLACE")))
                || endsInPassword(p)                        // PASSWORD 'x', OPTIONS (PASSWORD 'x')
                || (isSymbol(p, '=') && endsInPassword(pp)) // MASTER_PASSWORD='x'
                || inPasswordCall > 0                       // PASSWORD('x'), OLD_PASSWORD(CONCAT('x', 'y'))
                || (setPassword && afterEquals);            // SET PASSWORD FOR u = 'x'
            if (masked) {
                const QChar quote = statement.at(t.start);
                const bool closed = t.end - t.start >= 2 && statement.at(t.end - 1) == quote;
                hide(t.start + 1, closed ? t.end - 1 : t.end);
                if (!closed) {
                    hidden.openAtEnd = true;
                    hidden.openQuote = quote;
                }
            } else if (is(p, "CONNECTION") || (isSymbol(p, '=') && is(pp, "CONNECTION"))) {
                // A federated table's 'mysql://user:password@host/db/table': the password alone.
                const QStringView literal = text(t);
                const qsizetype scheme = literal.indexOf(QLatin1String("://"));
                const qsizetype at = scheme < 0 ? -1 : literal.indexOf(QLatin1Char('@'), scheme);
                const qsizetype colon = at < 0 ? -1 : literal.left(at).indexOf(QLatin1Char(':'), scheme + 3);
                if (colon >= 0)
                    hide(t.start + colon + 1, t.start + at);
            }
            maskedBefore = masked;
        } else {
            maskedBefore = false;
        }

        if (isSymbol(t, '(') && (inPasswordCall > 0 || endsInPassword(before[1]))) {
            ++inPasswordCall;
        } else if (isSymbol(t, ')') && inPasswordCall > 0) {
            --inPasswordCall;
        } else if (isSymbol(t, ';')) {
            identified = setPassword = afterEquals = false;
            inPasswordCall = 0;
        } else if (is(t, "IDENTIFIED")) {
            identified = true;
        } else if (is(t, "PASSWORD") && is(before[1], "SET")) {
            setPassword = true;
        } else if (setPassword && isSymbol(t, '=')) {
            afterEquals = true;
        }

        const bool introducer = t.kind == Kind::Word && t.end < statement.size()
                                && (statement.at(t.end) == QLatin1Char('\'')
                                    || statement.at(t.end) == QLatin1Char('"'))
                                && (statement.at(t.start) == QLatin1Char('_') || t.end - t.start == 1);
        if (!introducer)
            before = {before[1], t};
    }
}

} // namespace

QString maskPasswords(const QString &statement)
{
    // The log does not know whether the session read backslashes as escapes: a literal ending in a
    // backslash ends one quote earlier without them, and a password read the other way would show. Both
    // readings are made and whatever either takes for a password is hidden.
    Hidden hidden;
    hidden.at.resize(statement.size());
    findPasswords(statement, true, hidden);
    findPasswords(statement, false, hidden);

    QString out;
    out.reserve(statement.size());
    for (qsizetype i = 0; i < statement.size();) {
        if (!hidden.at[i]) {
            out += statement.at(i++);
            continue;
        }
        while (i < statement.size() && hidden.at[i])
            ++i;
        out += QStringLiteral("****");
    }
    if (hidden.openAtEnd && !statement.isEmpty() && hidden.at.last())
        out += hidden.openQuote;
    return out;
}
