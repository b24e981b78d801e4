#!/usr/bin/env python3
"""Generates the data of the Glyphkey library from Debian packages.

Writes into the imecode/ folder:
  WbRootCode.txt      the Wubi table: GBK, one line per character (2 bytes + shortest Wubi-86 code), CR LF
  KvPinyinTables.cpp  the 405 syllables and the 126 x 191 Pinyin index of GBK double-byte characters

Sources (installed by install-sources.sh):
  ibus-table-wubi   /usr/share/ibus-table/tables/wubi-jidian86.db  (single characters and their codes)
  unicode-data      /usr/share/unicode/Unihan_Readings.txt.bz2     (kMandarin and the dictionary readings)
"""

import argparse
import bz2
import os
import sqlite3
import sys
import unicodedata

WUBI_DB = "/usr/share/ibus-table/tables/wubi-jidian86.db"
UNIHAN_READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"

# The syllable table in the library's numbering (1-based); "v" stands for u-umlaut, entry 394 is empty.
SYLLABLES = """
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can cang
cao ce ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan chuang chui chun chuo ci cong cou cu
cuan cui cun cuo da dai dan dang dao de deng di dian diao die ding diu dong dou du duan dui dun duo e
en er fa fan fang fei fen feng fu fou ga gai gan gang gao ge ji gen geng gong gou gu gua guai guan
guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo jia jian
jiang qiao jiao jie jin jing jiong jiu ju juan jue jun ka kai kan kang kao ke ken keng kong kou ku kua kuai
kuan kuang kui kun kuo la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu long lou lu
luan lue lun luo ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu na nai
nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nu nuan nue yao nuo o ou pa pai
pan pang pao pei pen peng pi pian piao pie pin ping po pou pu qi qia qian qiang qie qin qing qiong qiu qu
quan que qun ran rang rao re ren reng ri rong rou ru ruan rui run ruo sa sai san sang sao se sen seng
sha shai shan shang shao she shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si song sou su suan sui sun
suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo wa wai wan wang wei
wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun ya yan yang ye yi yin ying
yo yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi
zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split()
SYLLABLES = SYLLABLES[:393] + [""] + "ei m n dia cen nou jv qv xv lv nv".split()
assert len(SYLLABLES) == 405

# The two GBK characters that head the Wubi table, before GB2312 levels 1 and 2.
EXTRA_WUBI_CHARACTERS = [bytes([0xE6, 0x67]), bytes([0xE9, 0x46])]

# Readings that no Unihan field gives the way the library's callers know them: 8140 reads "yu" (the last of its
# dictionary readings); 佛 (fo), 给 (gei) and 髟 have no syllable in the table, so they carry no reading.
PINYIN_OVERRIDES = {
    bytes([0x81, 0x40]): "yu",
    bytes([0xB7, 0xF0]): None,
    bytes([0xB8, 0xF8]): None,
    bytes([0xF7, 0xD4]): None,
}

# Unihan fields tried, in order, when the kMandarin reading has no syllable in the table.
FALLBACK_FIELDS = ["kTGHZ2013", "kXHC1983", "kHanyuPinyin", "kHanyuPinlu"]


def gb2312_characters():
    """The 6,763 characters of GB2312 levels 1 and 2 as GBK byte pairs, in code order."""
    pairs = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            pair = bytes([lead, trail])
            try:
                pair.decode("gb2312")
            except UnicodeDecodeError:
                continue
            pairs.append(pair)
    return pairs


def shortest_wubi_codes():
    """Character -> its shortest Wubi-86 code (the first in code order when several are equally short)."""
    db = sqlite3.connect(f"file:{WUBI_DB}?mode=ro", uri=True)
    best = {}
    for keys, phrase in db.execute("SELECT tabkeys, phrase FROM phrases WHERE length(phrase) = 1"):
        # z is the wild-card key of Wubi: no character's own code begins with it.
        if not keys or keys[0] == "z" or not keys.isascii() or not keys.isalpha():
            continue
        keys = keys.lower()
        current = best.get(phrase)
        if current is None or (len(keys), keys) < (len(current), current):
            best[phrase] = keys
    db.close()
    return best


def write_wubi_table(path):
    codes = shortest_wubi_codes()
    lines = []
    for pair in EXTRA_WUBI_CHARACTERS + gb2312_characters():
        char = pair.decode("gbk")
        code = codes.get(char)
        if code is None:
            sys.exit(f"no Wubi code for {char} ({pair.hex().upper()})")
        lines.append(pair + code.encode("ascii") + b"\r\n")
    with open(path, "wb") as f:
        f.write(b"".join(lines))
    return len(lines)


def toneless(reading):
    """A Unihan reading with tone marks as a plain syllable; u-umlaut becomes v."""
    plain = []
    for ch in unicodedata.normalize("NFD", reading.strip().lower()):
        if ch == "\u0308":  # the umlaut on u
            if plain and plain[-1] == "u":
                plain[-1] = "v"
        elif "a" <= ch <= "z":
            plain.append(ch)
    syllable = "".join(plain)
    # The table spells lüe and nüe with u.
    return {"lve": "lue", "nve": "nue"}.get(syllable, syllable)


def field_readings(field, value):
    """The readings of one Unihan field value, in the field's order."""
    readings = []
    for entry in value.split():
        if field == "kHanyuPinlu":
            entry = entry.split("(")[0]
        elif ":" in entry:
            entry = entry.split(":", 1)[1]
        readings.extend(r for r in entry.split(",") if r)
    return readings


def unihan_readings():
    """Code point -> {field: [readings]} for kMandarin and the fallback fields."""
    wanted = {"kMandarin", *FALLBACK_FIELDS}
    table = {}
    with bz2.open(UNIHAN_READINGS, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field in wanted:
                table.setdefault(int(code[2:], 16), {})[field] = field_readings(field, value)
    return table


def syllable_number(fields, numbers):
    """The table number of a character's reading: kMandarin first, else the first fallback reading in the table."""
    # kMandarin's first value is the customary reading; the dictionaries list every reading.
    candidates = fields.get("kMandarin", [])[:1]
    for field in FALLBACK_FIELDS:
        candidates += fields.get(field, [])
    for reading in candidates:
        number = numbers.get(toneless(reading))
        if number:
            return number
    return 0


def in_index_scope(lead, trail):
    """False for the symbol rows and the user-defined areas, which the index leaves at 0."""
    if trail == 0x7F:
        return False
    if 0xA1 <= lead <= 0xA9:
        return False
    if trail >= 0xA1 and (0xAA <= lead <= 0xAF or 0xF8 <= lead <= 0xFE):
        return False
    return True


def build_pinyin_index():
    numbers = {s: i + 1 for i, s in enumerate(SYLLABLES) if s}
    readings = unihan_readings()
    index = [[0] * 191 for _ in range(126)]
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if not in_index_scope(lead, trail):
                continue
            pair = bytes([lead, trail])
            if pair in PINYIN_OVERRIDES:
                syllable = PINYIN_OVERRIDES[pair]
                index[lead - 0x81][trail - 0x40] = numbers[syllable] if syllable else 0
                continue
            try:
                char = pair.decode("gbk")
            except UnicodeDecodeError:
                continue
            if len(char) == 1 and ord(char) in readings:
                index[lead - 0x81][trail - 0x40] = syllable_number(readings[ord(char)], numbers)
    return index


def write_pinyin_tables(path, index):
    out = []
    out.append("// Generated by tools/glyphkey-tables/generate.py; do not edit. A modified extract of the Unihan readings of")
    out.append("// Debian's unicode-data: sources and licence in NOTICE beside this file.")
    out.append('#include "KvPinyinTables.h"')
    out.append("")
    out.append("namespace KvImeCode {")
    out.append("")
    out.append("const char kPinyinSyllables[kPinyinSyllableCount][7] = {")
    for i in range(0, len(SYLLABLES), 10):
        out.append("    " + " ".join(f'"{s}",' for s in SYLLABLES[i:i + 10]))
    out.append("};")
    out.append("")
    out.append("const std::uint16_t kPinyinIndex[kPinyinLeadCount][kPinyinTrailCount] = {")
    for row, lead in zip(index, range(0x81, 0xFF)):
        out.append(f"    {{  // {lead:02X}")
        for i in range(0, len(row), 16):
            out.append("        " + " ".join(f"{n}," for n in row[i:i + 16]))
        out.append("    },")
    out.append("};")
    out.append("")
    out.append("}  // namespace KvImeCode")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def region_counts(index):
    counts = {"GB2312": 0, "GBK/3": 0, "GBK/4": 0}
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if not index[lead - 0x81][trail - 0x40]:
                continue
            if 0xB0 <= lead <= 0xF7 and trail >= 0xA1:
                counts["GB2312"] += 1
            elif lead <= 0xA0:
                counts["GBK/3"] += 1
            elif lead >= 0xAA and trail <= 0xA0:
                counts["GBK/4"] += 1
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    default_out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "imecode")
    parser.add_argument("--out", default=default_out, help="folder of the generated files (default: imecode/)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    lines = write_wubi_table(os.path.join(args.out, "WbRootCode.txt"))
    index = build_pinyin_index()
    write_pinyin_tables(os.path.join(args.out, "KvPinyinTables.cpp"), index)
    counts = region_counts(index)
    print(f"WbRootCode.txt: {lines} lines; Pinyin index: {sum(counts.values())} readings {counts}")


if __name__ == "__main__":
    main()
