/*
 * Keeps the table of block formats the editor offers, built once on first use, and looks it up
 * both ways: the name a tag stands for, and the tag of a name. Both lookups scan the table in
 * order, return the first match and give an empty string when nothing matches.
 */
#include "WebDocument.h"

const std::vector<TWebBlockFormat>& WebBlockFormats()
{
    static const std::vector<TWebBlockFormat> formats = {
        {QStringLiteral("普通"), QStringLiteral("p")},
        {QStringLiteral("已编排格式"), QStringLiteral("pre")},
        {QStringLiteral("地址"), QStringLiteral("address")},
        {QStringLiteral("标题 1"), QStringLiteral("h1")},
        {QStringLiteral("标题 2"), QStringLiteral("h2")},
        {QStringLiteral("标题 3"), QStringLiteral("h3")},
        {QStringLiteral("标题 4"), QStringLiteral("h4")},
        {QStringLiteral("标题 5"), QStringLiteral("h5")},
        {QStringLiteral("标题 6"), QStringLiteral("h6")},
        {QStringLiteral("编号列表"), QStringLiteral("ol")},
        {QStringLiteral("项目符号列表"), QStringLiteral("ul")},
        {QStringLiteral("定义术语"), QStringLiteral("dt")},
        {QStringLiteral("定义"), QStringLiteral("dd")},
    };
    return formats;
}

QString BlockFormatNameOfTag(const QString& tag)
{
    for (const TWebBlockFormat& format : WebBlockFormats())
        if (format.Tag.compare(tag, Qt::CaseInsensitive) == 0)
            return format.Name;
    return {};
}

QString BlockFormatTagOfName(const QString& name)
{
    for (const TWebBlockFormat& format : WebBlockFormats())
        if (format.Name == name)
            return format.Tag;
    return {};
}
