// Stands in for the data-set framework's filter expressions: fields compared with literals ("RelationLevel=3",
// "QQContact <> ''"), joined with and, or, not and parentheses, evaluated on rows already read.
#pragma once

#include "Field.h"

#include <string>
#include <vector>

class TDataSetFilter {
public:
    // Raises EDatabaseError when the text is no filter expression.
    explicit TDataSetFilter(const std::string& text);

    // Resolves the field names, without regard to case; raises EDatabaseError for a field that is not there.
    void Bind(const std::vector<TFieldDef>& defs);
    // An empty expression passes every row. A NULL compares as the empty text with a text and fails every
    // comparison with a number.
    bool Matches(const std::vector<SqlValue>& values) const;

private:
    struct Operand {
        bool isField = false;
        std::string name;
        int index = -1;
        SqlValue literal;
    };
    struct Node {
        enum Kind { Or, And, Not, Compare } kind = Compare;
        int left = -1;
        int right = -1;
        std::string op;
        Operand a, b;
    };
    struct Token {
        enum Kind { End, Name, Text, Number, Symbol } kind = End;
        std::string text;
    };

    void Tokenize(const std::string& text);
    int AddNode(Node::Kind kind, int left, int right);
    int ParseOr();
    int ParseAnd();
    int ParseNot();
    int ParseComparison();
    Operand ParseOperand();
    bool AcceptWord(const char* word);
    bool AcceptSymbol(const char* symbol);
    [[noreturn]] void SyntaxError() const;

    bool Evaluate(int node, const std::vector<SqlValue>& values) const;
    static bool Compare(const std::string& op, const SqlValue& a, const SqlValue& b);

    std::string text_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::vector<Node> nodes_;
    int root_ = -1;
};
