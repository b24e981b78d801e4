-- Tables of the ready-made database "KvUseData.DB". Dates are stored as text "YYYY-MM-DD HH:MM:SS".
-- Tables whose rows are known by their row identity carry an INTEGER PRIMARY KEY column, so that a compaction
-- (VACUUM) never renumbers a row under an open page.

CREATE TABLE Quillmate (
  PassWord TEXT
);

CREATE TABLE KVT1_Tip (
  TipText TEXT NOT NULL
);

CREATE TABLE KVT0_Contact (
  ContactName    TEXT,
  Pym            TEXT,
  Wbm            TEXT,
  Sex            INTEGER DEFAULT 2,
  RelationLevel  INTEGER DEFAULT 4,
  Jobposition    TEXT,
  Name           TEXT,
  Website        TEXT,
  Address        TEXT,
  ContactAddress TEXT,
  FetionContact  TEXT,
  MSNContact     TEXT,
  QQContact      TEXT,
  OfficePhone    TEXT,
  MobilePhone    TEXT,
  FamilyPhone    TEXT,
  Email          TEXT,
  Remark         TEXT,
  Birth          DATETIME,
  ContactNo      INTEGER PRIMARY KEY
);

CREATE TABLE KvT1_SjSC (
  CompName TEXT,
  PYM      TEXT,
  SjSource INTEGER DEFAULT 0,
  Address  TEXT,
  Yb       TEXT,
  PhoneNum TEXT,
  Remark   TEXT,
  QH       TEXT,
  Status   INTEGER DEFAULT 0,
  SjNo     INTEGER PRIMARY KEY
);
CREATE INDEX KvT1_SjSC_QH ON KvT1_SjSC (QH);
CREATE INDEX KvT1_SjSC_CompName ON KvT1_SjSC (CompName);

CREATE TABLE KvT0_ChinaS (
  ID   INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
);

CREATE TABLE KVT0_ChinaSMx (
  SID  INTEGER NOT NULL REFERENCES KvT0_ChinaS (ID),
  Name TEXT NOT NULL,
  QH   TEXT NOT NULL
);
CREATE INDEX KVT0_ChinaSMx_SID ON KVT0_ChinaSMx (SID);

CREATE TABLE KvT1_GDInfo (
  DJID     INTEGER PRIMARY KEY AUTOINCREMENT,
  CompName TEXT,
  AddRess  TEXT,
  Yb       TEXT,
  PhoneNum TEXT,
  Remark   TEXT,
  Contact  TEXT
);

CREATE TABLE KvT1_GDInfoMx (
  DJID     INTEGER NOT NULL,
  DJRq     DATETIME,
  GDHour   INTEGER,
  InfoDes  TEXT,
  GDResult TEXT,
  MxNo     INTEGER PRIMARY KEY
);
CREATE INDEX KvT1_GDInfoMx_DJID ON KvT1_GDInfoMx (DJID);

CREATE TABLE KvT1_FeedBack (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  CompName TEXT,
  AddRess  TEXT,
  Yb       TEXT,
  PhoneNum TEXT,
  Remark   TEXT,
  Contact  TEXT
);

CREATE TABLE KvT1_FeedBackMx (
  ID             INTEGER NOT NULL,
  FeedBackDate   DATETIME,
  BackHour       INTEGER,
  FeedBackPeople TEXT,
  FeedBackDes    TEXT,
  FeedBackSolve  BOOLEAN DEFAULT 0,
  MxNo           INTEGER PRIMARY KEY
);
CREATE INDEX KvT1_FeedBackMx_ID ON KvT1_FeedBackMx (ID);

CREATE TABLE KVT1_ZW (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  Source     TEXT,
  ZwDate     DATETIME,
  Descript   TEXT,
  Je         REAL DEFAULT 0,
  GiveToComp BOOLEAN DEFAULT 0
);

CREATE TABLE KvT1_WorkLog (
  RecordDate DATETIME,
  Weather    TEXT,
  subject    TEXT,
  Context    BLOB,
  LogNo      INTEGER PRIMARY KEY
);
