# Scroll bar, check box, radio button, label, progress bar, speed button and status bar.
target_sources(kvskin PRIVATE KvLessScrollBar.cpp KvCheckBox.cpp KvRadioButton.cpp KvLabel.cpp KvProgressBar.cpp
  KvSpeedButton.cpp KvStatusBar.cpp)
