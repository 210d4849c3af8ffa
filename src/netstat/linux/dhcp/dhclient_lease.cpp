// SPDX-License-Identifier: GPL-3.0-or-later
#include "dhclient_lease.h"

#include "lease_fields.h"
#include "lease_record.h"

#include <QByteArray>
#include <QList>

namespace netstat::linux_impl {

namespace {

enum class TokenKind { Word, String, Open, Close, End };

struct Token {
    TokenKind kind;
    QByteArray text;
};

using Statement = QList<Token>;

bool isSeparator(char c) { return c == '{' || c == '}' || c == ';' || c == '"' || c == '#'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Splits the file into words, strings and punctuation; nullopt on an open string.
std::optional<QList<Token>> tokenize(QByteArrayView text)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '#') {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == '{' || c == '}' || c == ';') {
            tokens.append({c == '{' ? TokenKind::Open : c == '}' ? TokenKind::Close : TokenKind::End, {}});
            ++i;
        } else if (c == '"') {
            QByteArray value;
            for (++i; i < n && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value.append(text[i]);
            }
            if (i >= n)
                return std::nullopt;
            ++i;
            tokens.append({TokenKind::String, value});
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(text[i]) && !isSeparator(text[i]))
                ++i;
            tokens.append({TokenKind::Word, text.sliced(start, i - start).toByteArray()});
        }
    }
    return tokens;
}

// Reads the rest of a block whose "{" is just behind pos, up to its "}": the
// block's own statements go into body (when given), blocks nested deeper are
// skipped. Nesting is counted, not recursed into, so no depth of braces can
// exhaust the stack. Returns false when the braces do not balance or a
// statement inside is not ended by ";" or a block.
bool readBlock(const QList<Token>& tokens, qsizetype& pos, QList<Statement>* body)
{
    Statement inner;      // the block's own statement being read
    qsizetype nested = 0;  // depth below the block's own statements
    bool open = false;     // a statement has words but no end yet
    while (pos < tokens.size()) {
        const Token& t = tokens[pos++];
        switch (t.kind) {
        case TokenKind::Open:
            if (nested == 0 && body && !inner.isEmpty())
                body->append(inner);
            if (nested == 0)
                inner.clear();
            ++nested;
            open = false;
            break;
        case TokenKind::Close:
            if (open)
                return false;
            if (nested == 0)
                return true;
            --nested;
            break;
        case TokenKind::End:
            if (nested == 0 && body && !inner.isEmpty())
                body->append(inner);
            if (nested == 0)
                inner.clear();
            open = false;
            break;
        default:
            if (nested == 0)
                inner.append(t);
            open = true;
            break;
        }
    }
    return false;
}

// Reads one statement from tokens at pos: the words up to ";" or, when it
// opens a block, up to the block's end, with the block's statements in body.
// Returns false when the braces do not balance or the text ends mid-statement.
bool readStatement(const QList<Token>& tokens, qsizetype& pos, Statement& words, QList<Statement>* body)
{
    words.clear();
    while (pos < tokens.size()) {
        const Token& t = tokens[pos++];
        if (t.kind == TokenKind::End)
            return true;
        if (t.kind == TokenKind::Close)
            return false;
        if (t.kind == TokenKind::Open)
            return readBlock(tokens, pos, body);
        words.append(t);
    }
    return words.isEmpty();
}

bool isWord(const Statement& s, qsizetype i, const char* text)
{
    return i < s.size() && s[i].kind == TokenKind::Word && s[i].text == text;
}

// "expire 3 2026/12/20 07:10:00" or "expire epoch 1797836400"; 0 when neither.
std::int64_t expiryOf(const Statement& s)
{
    if (s.size() == 3 && isWord(s, 1, "epoch"))
        return parseDecimal(s[2].text).value_or(0);
    if (s.size() != 4)
        return 0;
    const QList<QByteArray> date = s[2].text.split('/');
    const QList<QByteArray> time = s[3].text.split(':');
    if (date.size() != 3 || time.size() != 3)
        return 0;
    int parts[6];
    for (int i = 0; i < 6; ++i) {
        const auto value = parseDecimal(i < 3 ? date[i] : time[i - 3], 9999);
        if (!value)
            return 0;
        parts[i] = static_cast<int>(*value);
    }
    return utcSeconds(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]).value_or(0);
}

QByteArray joinedValue(const Statement& s, qsizetype from)
{
    QByteArray value;
    for (qsizetype i = from; i < s.size(); ++i)
        value += s[i].text;
    return value;
}

DhcpLease leaseFromBlock(const QList<Statement>& block, std::int64_t modified)
{
    DhcpLease lease;
    std::optional<std::int64_t> leaseTime;
    for (const Statement& s : block) {
        if (isWord(s, 0, "expire")) {
            lease.neverExpires = s.size() == 2 && isWord(s, 1, "never");
            lease.expires = expiryOf(s);
        } else if (isWord(s, 0, "fixed-address") && s.size() == 2) {
            lease.address = canonicalIpv4(s[1].text);
        } else if (isWord(s, 0, "option") && s.size() >= 3) {
            const QByteArray value = joinedValue(s, 2);
            if (isWord(s, 1, "dhcp-server-identifier"))
                lease.server = canonicalIpv4(value);
            else if (isWord(s, 1, "netbios-name-servers"))
                setWinsServers(lease, value.split(','));
            else if (isWord(s, 1, "dhcp-lease-time"))
                leaseTime = parseDecimal(value);
        }
    }
    lease.obtained = lease.neverExpires ? modified : obtainedFrom(lease.expires, leaseTime);
    return lease;
}

bool namesInterface(const QList<Statement>& block, const QByteArray& ifname)
{
    for (const Statement& s : block) {
        if (isWord(s, 0, "interface") && s.size() == 2 && s[1].text == ifname)
            return true;
    }
    return false;
}

}  // namespace

std::optional<DhcpLease> parseDhclientLeases(QByteArrayView text, const QString& ifname, std::int64_t modified)
{
    const auto tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    const QByteArray name = ifname.toUtf8();
    std::optional<QList<Statement>> last;
    qsizetype pos = 0;
    Statement words;
    while (pos < tokens->size()) {
        QList<Statement> body;
        if (!readStatement(*tokens, pos, words, &body))
            return std::nullopt;
        // Renewals append a new block, so the last one is the lease in force.
        if (words.size() == 1 && isWord(words, 0, "lease") && namesInterface(body, name))
            last = body;
    }
    return last ? ifServerKnown(leaseFromBlock(*last, modified)) : std::nullopt;
}

}  // namespace netstat::linux_impl
