kv_add_fuzzer(mail_load_fuzzer SOURCES MailLoad_fuzz.cpp LIBS kvmessaging)
kv_add_fuzzer(html_parser_fuzzer SOURCES HtmlParser_fuzz.cpp LIBS kvmessaging)
