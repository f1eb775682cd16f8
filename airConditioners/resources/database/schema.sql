-- Layout of the shipped local database "rozevuz.sqlite".
-- The app reads whole rows by column position, so column order is part of the format.
-- Keys and MACs compare binary by default; statements that match MACs without regard
-- to case say COLLATE NOCASE themselves.
PRAGMA page_size = 4096;
-- Write-ahead logging: readers never block the report threads' and workers' writes, and
-- writers wait on one short lock instead of the whole file.
PRAGMA journal_mode = WAL;

-- One row per account that registered or logged in on this phone. The password column
-- stays empty: passwords live in the platform's credential store.
CREATE TABLE user (
  username   TEXT NOT NULL PRIMARY KEY,
  passwd     TEXT,
  usrtype    TEXT,
  rights     TEXT,
  isremember TEXT,
  isauto     TEXT,
  islast     TEXT,
  recvmsg    TEXT,
  ctrlmode   TEXT,
  server     TEXT,
  port       TEXT
);

-- One row per unit MAC known on this phone. bindsts has integer affinity so the text
-- '1' the server sync binds and the integer 1 other statements use compare equal.
CREATE TABLE device (
  mac        TEXT NOT NULL PRIMARY KEY,
  GroupID    TEXT,
  GroupName  TEXT,
  devname    TEXT,
  devtype    TEXT,
  devcatalog TEXT,
  provinceid TEXT,
  cityid     TEXT,
  userid     TEXT,
  bindsts    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX device_userid ON device (userid);
-- The demo account's air conditioner: the demo start builds its units from the rows stored for
-- the demo account, so a fresh installation has one to show in every language.
INSERT INTO device (mac, GroupID, GroupName, devname, devtype, devcatalog, provinceid, cityid, userid, bindsts)
  VALUES ('FFFFFFFFFFFF', '20120701180VirtualAC', '虚拟空调', 'VirtualAirconditioner',
          '00000000000000008080000000041410', '00000002', '', '101010100', 'NorvoVirtual', 1);

-- First-use flags: 1 while a function's first-use guidance is still due.
CREATE TABLE FuncGroupSts (
  FuncName TEXT NOT NULL PRIMARY KEY,
  isFirst  INTEGER NOT NULL DEFAULT 1
);
INSERT INTO FuncGroupSts (FuncName, isFirst) VALUES
  ('Lancher', 1), ('AirConMatch', 1), ('Controler', 1), ('Group', 1),
  ('SleepCurve', 1), ('Power', 1), ('Bind', 1);

-- Unit fault alarms: one row per unit and code. Codes are case-sensitive ("50e00a" and
-- "50e00A" differ), so errcode compares binary.
CREATE TABLE Alarm (
  errcode    TEXT NOT NULL COLLATE BINARY,
  errmsg     TEXT,
  devmac     TEXT NOT NULL,
  devname    TEXT,
  reporttime TEXT,
  read       TEXT NOT NULL DEFAULT '0',
  reso       TEXT NOT NULL DEFAULT '0',
  PRIMARY KEY (errcode, devmac)
);

-- Information messages, one row per account and message id.
CREATE TABLE HelpMsgTbl (
  msgID      TEXT NOT NULL,
  msgContent TEXT,
  user       TEXT NOT NULL,
  datetime   TEXT,
  readsts    TEXT NOT NULL DEFAULT '0',
  icon       TEXT DEFAULT 'icon',
  PRIMARY KEY (user, msgID)
);

-- Sleep curves per account: curves added on this phone (CurveType 1) and marks of the
-- system curves downloaded as own copies (CurveType 0, customID naming the copy). The
-- app reads whole rows by position: customID must stay the seventh column. A second
-- download of the same system curve replaces its mark.
CREATE TABLE SleepCurve (
  CurveID   TEXT NOT NULL,
  CurveName TEXT,
  CurveData TEXT,
  execDay   TEXT,
  CurveType INTEGER,
  userid    TEXT NOT NULL,
  customID  TEXT,
  PRIMARY KEY (CurveID, userid)
);
CREATE INDEX SleepCurve_custom ON SleepCurve (customID, userid);

-- Read-only place tree: countries, provinces and cities. nodeTitleLocal (position 6)
-- holds the title in the country's own language where it differs from English.
CREATE TABLE Location_2 (
  nodeId         TEXT NOT NULL PRIMARY KEY,
  nodeTitle      TEXT,
  nodeTitleEn    TEXT,
  parentId       TEXT,
  nodeLevel      INTEGER,
  isEnd          INTEGER,
  nodeTitleLocal TEXT
);
CREATE INDEX Location_2_parent ON Location_2 (parentId);

-- Older flat province and city lists.
CREATE TABLE PROVINCETABLE (
  ProvinceID   TEXT NOT NULL PRIMARY KEY,
  ProvinceName TEXT
);
CREATE TABLE PROVINCETABLE_EN (
  ProvinceID   TEXT NOT NULL PRIMARY KEY,
  ProvinceName TEXT
);
CREATE TABLE CITYSTABLE (
  CityID      TEXT NOT NULL PRIMARY KEY,
  CityName    TEXT,
  ProvinceID  TEXT,
  FirstLetter TEXT
);
CREATE TABLE CITYTABLE_EN (
  CityID      TEXT NOT NULL PRIMARY KEY,
  CityName    TEXT,
  ProvinceID  TEXT,
  FirstLetter TEXT
);
