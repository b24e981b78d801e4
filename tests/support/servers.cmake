# Loopback test servers (SMTP through aiosmtpd), the test certificates, the scripted peer (plain or TLS) and the
# scripted Fetion service.
target_sources(kv_test_support PRIVATE KvTestServers.cpp KvScriptedPeer.cpp KvFetionPeer.cpp)
# The scripted Fetion service fails the running test when the client's packets are framed wrong.
target_link_libraries(kv_test_support PUBLIC OpenSSL::SSL OpenSSL::Crypto GTest::gtest)
