# kvapp_mail: the mail windows on the skinned controls (the receive and send progress dialog, the compose window),
# the routines of the common unit that show windows, and the forms' own pictures.
kv_folder_library(kvapp_mail)
target_sources(kvapp_mail PRIVATE KvFrmGetMails.cpp)
target_link_libraries(kvapp_mail PUBLIC kvapp kvcontrols)
target_link_libraries(KvQuillmate PRIVATE kvapp_mail)
