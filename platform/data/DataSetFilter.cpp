/*
 * Turns a filter text into a flat vector of nodes and evaluates it on a row's values. The
 * constructor tokenizes the whole text, then a recursive-descent parser (or, then and, then not,
 * then comparison) appends nodes that refer to their children by index, and records the root.
 * Field operands read values by the column index that Bind sets, so Bind has to run on the field
 * definitions before Matches. Evaluate walks down from the root, and Compare applies the operator
 * after putting the empty text in place of a NULL that stands beside a text.
 */
#include "DataSetFilter.h"

#include "KvTextRoutines.h"

#include <cctype>
#include <cstring>

namespace {

// Bytes from 0x80 up count as name characters, so a field name in UTF-8 is read as one name token.
bool NameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool NameChar(unsigned char c) { return NameStart(c) || std::isdigit(c); }

// Blobs count as text here, so a NULL compared with a blob is also treated as the empty text.
bool IsText(const SqlValue& v) { return std::holds_alternative<std::string>(v) || std::holds_alternative<SqlBlob>(v); }

}  // namespace

TDataSetFilter::TDataSetFilter(const std::string& text) : text_(text)
{
    Tokenize(text);
    // Tokenize always ends the list with an End token, so an empty or all-blank text leaves root_
    // at -1 and Matches then passes every row.
    if (tokens_.front().kind == Token::End) return;
    root_ = ParseOr();
    // Tokens left over after a complete expression, as in "A=1 B=2", make the whole text invalid
    // instead of being ignored.
    if (tokens_[pos_].kind != Token::End) SyntaxError();
}

void TDataSetFilter::SyntaxError() const { throw EDatabaseError("Invalid filter expression: " + text_); }

void TDataSetFilter::Tokenize(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (NameStart(c)) {
            std::size_t start = i;
            while (i < s.size() && NameChar(static_cast<unsigned char>(s[i]))) ++i;
            tokens_.push_back({Token::Name, s.substr(start, i - start)});
        } else if (c == '[') {
            std::size_t close = s.find(']', i + 1);
            // A bracketed name may hold spaces or any other character up to the first ']'; "[]"
            // with nothing inside is rejected, as is a '[' that is never closed.
            if (close == std::string::npos || close == i + 1) SyntaxError();
            tokens_.push_back({Token::Name, s.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else if (c == '\'') {
            std::string value;
            for (++i;; ++i) {
                if (i >= s.size()) SyntaxError();
                if (s[i] == '\'') {
                    // Two quotes inside a text stand for one quote: 'O''Brien' yields O'Brien.
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        value += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i];
            }
            tokens_.push_back({Token::Text, value});
        } else if (std::isdigit(c) || (c == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t start = i++;
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            tokens_.push_back({Token::Number, s.substr(start, i - start)});
        } else {
            // Each two-character symbol is listed before its one-character prefix, so "<=" is not
            // read as "<" followed by "=".
            static const char* symbols[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(", ")"};
            const char* found = nullptr;
            for (const char* symbol : symbols) {
                if (s.compare(i, std::strlen(symbol), symbol) == 0) {
                    found = symbol;
                    break;
                }
            }
            if (!found) SyntaxError();
            tokens_.push_back({Token::Symbol, found});
            i += std::strlen(found);
        }
    }
    tokens_.push_back({Token::End, {}});
}

bool TDataSetFilter::AcceptWord(const char* word)
{
    if (tokens_[pos_].kind != Token::Name || !kv::SameTextAscii(tokens_[pos_].text, word)) return false;
    ++pos_;
    return true;
}

bool TDataSetFilter::AcceptSymbol(const char* symbol)
{
    if (tokens_[pos_].kind != Token::Symbol || tokens_[pos_].text != symbol) return false;
    ++pos_;
    return true;
}

int TDataSetFilter::AddNode(Node::Kind kind, int left, int right)
{
    Node node;
    node.kind = kind;
    node.left = left;
    node.right = right;
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
}

int TDataSetFilter::ParseOr()
{
    int left = ParseAnd();
    while (AcceptWord("or")) {
        left = AddNode(Node::Or, left, ParseAnd());
    }
    return left;
}

int TDataSetFilter::ParseAnd()
{
    int left = ParseNot();
    while (AcceptWord("and")) {
        left = AddNode(Node::And, left, ParseNot());
    }
    return left;
}

int TDataSetFilter::ParseNot()
{
    if (!AcceptWord("not")) return ParseComparison();
    // Not binds tighter than and, which binds tighter than or: "not A=1 and B=2 or C=3" groups as
    // ((not A=1) and B=2) or C=3.
    return AddNode(Node::Not, ParseNot(), -1);
}

int TDataSetFilter::ParseComparison()
{
    if (AcceptSymbol("(")) {
        int inner = ParseOr();
        // Parentheses add no node of their own; the node index of the inner expression is returned
        // as is.
        if (!AcceptSymbol(")")) SyntaxError();
        return inner;
    }
    Node node;
    node.a = ParseOperand();
    const Token& op = tokens_[pos_];
    // The token after the first operand has to be a comparison symbol; a name such as "and", or a
    // parenthesis, in that place is a syntax error.
    if (op.kind != Token::Symbol || op.text == "(" || op.text == ")") SyntaxError();
    // "!=" is stored as "<>" so that Compare has only one spelling to test.
    node.op = op.text == "!=" ? "<>" : op.text;
    ++pos_;
    node.b = ParseOperand();
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
}

TDataSetFilter::Operand TDataSetFilter::ParseOperand()
{
    const Token token = tokens_[pos_];
    Operand operand;
    switch (token.kind) {
    case Token::Name:
        if (kv::SameTextAscii(token.text, "and") || kv::SameTextAscii(token.text, "or") ||
            kv::SameTextAscii(token.text, "not"))
            SyntaxError();
        operand.isField = true;
        operand.name = token.text;
        break;
    case Token::Text:
        operand.literal = token.text;
        break;
    case Token::Number:
        if (token.text.find('.') == std::string::npos) {
            try {
                // A whole number too large for 64 bits makes stoll throw, and that is reported as
                // a syntax error; a text such as "1.2.3" fails the end check on strtod below.
                operand.literal = static_cast<std::int64_t>(std::stoll(token.text));
            } catch (const std::exception&) {
                SyntaxError();
            }
        } else {
            char* end = nullptr;
            double value = std::strtod(token.text.c_str(), &end);
            if (*end) SyntaxError();
            operand.literal = value;
        }
        break;
    default:
        SyntaxError();
    }
    ++pos_;
    return operand;
}

void TDataSetFilter::Bind(const std::vector<TFieldDef>& defs)
{
    for (Node& node : nodes_) {
        // Operands of and, or and not nodes keep isField false, so only comparison nodes are
        // resolved.
        for (Operand* operand : {&node.a, &node.b}) {
            if (!operand->isField) continue;
            operand->index = -1;
            for (std::size_t i = 0; i < defs.size(); ++i) {
                if (kv::SameTextAscii(defs[i].Name, operand->name)) {
                    operand->index = static_cast<int>(i);
                    break;
                }
            }
            // The first definition whose name matches without regard to ASCII case wins.
            if (operand->index < 0) throw EDatabaseError("Field '" + operand->name + "' not found");
        }
    }
}

bool TDataSetFilter::Matches(const std::vector<SqlValue>& values) const
{
    return root_ < 0 || Evaluate(root_, values);
}

bool TDataSetFilter::Evaluate(int index, const std::vector<SqlValue>& values) const
{
    const Node& node = nodes_[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case Node::Or:
        return Evaluate(node.left, values) || Evaluate(node.right, values);
    case Node::And:
        return Evaluate(node.left, values) && Evaluate(node.right, values);
    case Node::Not:
        return !Evaluate(node.left, values);
    default:
        break;
    }
    auto valueOf = [&values](const Operand& operand) -> const SqlValue& {
        // values needs at least as many entries as the definitions Bind resolved against, since
        // field indexes are used here unchecked.
        return operand.isField ? values[static_cast<std::size_t>(operand.index)] : operand.literal;
    };
    return Compare(node.op, valueOf(node.a), valueOf(node.b));
}

bool TDataSetFilter::Compare(const std::string& op, const SqlValue& a, const SqlValue& b)
{
    static const SqlValue emptyText = std::string();
    // With a NULL QQContact, "QQContact <> ''" compares '' with '' and fails; with a number on the
    // other side, the NULL is left as it is.
    const bool aNull = std::holds_alternative<std::monostate>(a);
    const bool bNull = std::holds_alternative<std::monostate>(b);
    // A contact without a QQ number has none whether the column holds NULL or an empty text.
    std::optional<int> order = CompareSqlValues(aNull && IsText(b) ? emptyText : a, bNull && IsText(a) ? emptyText : b);
    // When CompareSqlValues gives no order, every operator, "<>" included, yields false.
    if (!order) return false;
    if (op == "=") return *order == 0;
    if (op == "<>") return *order != 0;
    if (op == "<") return *order < 0;
    if (op == ">") return *order > 0;
    if (op == "<=") return *order <= 0;
    // Only ">=" can remain here, since ParseComparison lets through no other symbol once "!=" has
    // been mapped.
    return *order >= 0;
}
