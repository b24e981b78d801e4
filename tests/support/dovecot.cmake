# Dovecot as the POP3 server of the protocol tests.
target_sources(kv_test_support PRIVATE KvDovecotServer.cpp)
