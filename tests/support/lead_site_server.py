#!/usr/bin/python3
"""A yellow-pages site of our own on 127.0.0.1 for the lead search tests: result pages in GB2312.

It answers the POST to /search.asp with the first page of its scenario and a GET with "page=N" with the page after
page N. Each request's bytes (head and body, as received) go to <dir>/requests/NNNN.bin in the order received.

Scenarios:
  three      pages 1, 2 and 3, numbered links "1", "2", "3" between "首页"/"上一页" and "尾页" on the first
  more       a first page whose paging has a "下一页" link (the page count stays unknown)
  badlink    a first page whose paging links read "2" and "第三"
  none       the page that says nothing was found
  short      a page of fewer than 20 tables, always
  flaky      as "three", but each page's first fetch is answered with a short page
  growing    first pages whose numbered links read "1", "2" for the first request and "1" to "4" after it
  error      the pages of "three" with the status 500
  cut        the pages of "three" cut off: the connection closes 100 bytes before the announced length
  huge       the pages of "three" announced as 100 MB long, the connection closed after the page
"""
import argparse
import os
import socket
import threading
import time

lock = threading.Lock()
counter = [0]
fetched = set()
answered = [0]

NOT_FOUND = "对不起，没有找到符合您指定条件的企业记录!"


def company(name, address, code_and_phone):
    return ("<table><tr><td>企业名录</td></tr><tr><td> %s </td></tr><tr><td>地址：%s</td></tr>"
            "<tr><td>%s</td></tr></table>" % (name, address, code_and_phone))


def paging(links):
    cells = " ".join("<a href=\"search.asp?page=%s\">%s</a>" % (i, text) for i, text in enumerate(links))
    return "<table><tr><td>%s</td></tr></table>" % cells


def page(companies, count, links):
    """A result page as the site lays it out: a head, the count and paging tables inside a layout table, the
    companies, an advertisement that looks like a company, and small tables of its frame."""
    parts = ["<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
             "<title>黄页搜索</title></head><body>",
             "<table><tr><td>黄页搜索首页</td></tr></table>",
             # The layout table holds the count and the paging tables in its first cell: it is neither itself.
             "<table><tr><td>%s%s</td></tr></table>" % (
                 "<table><tr><td>约有%s项符合 的查询结果</td></tr></table>" % count, paging(links))]
    parts += [company(*c) for c in companies]
    parts.append(company("移动黄页:广告位", "北京市广告路1号", "邮编:100001 电话：010-0000"))
    parts += ["<table><tr><td>栏目%d</td></tr></table>" % i for i in range(22 - 5 - len(companies))]
    parts.append("</body></html>")
    return "".join(parts)


FIRST = [("北京中国贸易有限公司", "北京市东城区东长安街1号", "邮编:100000 电话：010-1234"),
         ("北京华夏电子有限公司", "北京市海淀区中关村大街2号", "邮编:100080 电话：010-5678"),
         ("北京华夏电子有限公司", "北京市海淀区中关村大街2号", "邮编:100080 电话：010-5678"),
         ("中国远洋物流有限公司", "北京市朝阳区建国路3号", "邮编:无 电话：010-9999")]
SECOND = [("北京第二页科技有限公司", "北京市西城区金融街4号", "邮编:100033 电话：010-2222")]
THIRD = [("北京第三页咨询有限公司", "北京市丰台区丽泽路5号", "邮编:100073 电话：010-3333")]
NUMBERED = ["首页", "上一页", "1", "2", "3", "尾页"]


def short_page():
    return "<html><body>%s</body></html>" % "".join("<table><tr><td>%d</td></tr></table>" % i for i in range(5))


def answer(scenario, page_param, key):
    """The page for a request: page_param None for the POST, else the number of the page asked after."""
    wanted = 1 if page_param is None else page_param + 1
    if scenario == "none":
        return "<html><body><table><tr><td>%s</td></tr></table></body></html>" % NOT_FOUND
    if scenario == "short":
        return short_page()
    if scenario == "flaky":
        with lock:
            first_fetch = key not in fetched
            fetched.add(key)
        if first_fetch:
            return short_page()
    if scenario == "more":
        return page(FIRST, "45", ["上一页", "1", "2", "下一页"])
    if scenario == "badlink":
        return page(FIRST, "30", ["上一页", "2", "第三"])
    if scenario == "growing":
        with lock:
            answered[0] += 1
            first_post = answered[0] == 1
        return page(FIRST, "30" if first_post else "60", ["上一页", "1", "2"] if first_post else
                    ["上一页", "1", "2", "3", "4"])
    pages = {1: FIRST, 2: SECOND, 3: THIRD}
    return page(pages.get(wanted, THIRD), "123", NUMBERED)


def record(folder, data):
    with lock:
        counter[0] += 1
        number = counter[0]
    path = os.path.join(folder, "%04d.bin" % number)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.rename(path + ".tmp", path)


def read_request(conn, buffered):
    data = buffered
    while b"\r\n\r\n" not in data:
        piece = conn.recv(65536)
        if not piece:
            return None, b""
        data += piece
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    while len(rest) < length:
        piece = conn.recv(65536)
        if not piece:
            break
        rest += piece
    return head + b"\r\n\r\n" + rest[:length], rest[length:]


def page_of(target):
    query = target.split("?", 1)[1] if "?" in target else ""
    for pair in query.split("&"):
        name, _, value = pair.partition("=")
        if name == "page":
            return int(value)
    return None


def serve(conn, args):
    buffered = b""
    try:
        while True:
            request, buffered = read_request(conn, buffered)
            if request is None:
                return
            record(args.requests, request)
            request_line = request.split(b"\r\n", 1)[0].decode("latin-1")
            method, target = request_line.split(" ")[0:2]
            page_param = page_of(target) if method == "GET" else None
            body = answer(args.scenario, page_param, request_line).encode("gb2312")
            # A held answer waits until the test lets it go.
            while args.hold and not os.path.exists(os.path.join(args.dir, "release")):
                time.sleep(0.02)
            status = b"500 Internal Server Error" if args.scenario == "error" else b"200 OK"
            length = {"cut": len(body) + 100, "huge": 100 << 20}.get(args.scenario, len(body))
            conn.sendall(b"HTTP/1.1 %s\r\nContent-Type: text/html; charset=gb2312\r\nContent-Length: %d\r\n\r\n"
                         % (status, length) + body)
            if length != len(body):
                return
    except OSError:
        pass
    finally:
        conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--scenario", default="three")
    parser.add_argument("--hold", action="store_true", help="answer only once the file 'release' is in --dir")
    args = parser.parse_args()
    args.requests = os.path.join(args.dir, "requests")
    os.makedirs(args.requests, exist_ok=True)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, args), daemon=True).start()


if __name__ == "__main__":
    main()
