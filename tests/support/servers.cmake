# Loopback test servers (SMTP through aiosmtpd), the test certificates and the scripted peer.
target_sources(kv_test_support PRIVATE KvTestServers.cpp KvScriptedPeer.cpp)
