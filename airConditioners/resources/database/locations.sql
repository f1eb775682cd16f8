-- Place data of the shipped database: a small but real country, province and city tree.
-- Chinese city ids are the nine-digit codes the cloud service takes for weather; the
-- subtrees of Italy (204), France (202), Spain (206) and Russia (208) carry a local
-- title where it differs from the English one.
BEGIN;

INSERT INTO Location_2 (nodeId, nodeTitle, nodeTitleEn, parentId, nodeLevel, isEnd, nodeTitleLocal) VALUES
  ('0',   '世界',   'world',   NULL, 0, 0, NULL),
  ('101', '中国',   'china',   '0',  1, 0, NULL),
  ('202', '法国',   'france',  '0',  1, 0, NULL),
  ('204', '意大利', 'italy',   '0',  1, 0, 'italia'),
  ('206', '西班牙', 'spain',   '0',  1, 0, 'españa'),
  ('208', '俄罗斯', 'russia',  '0',  1, 0, 'россия'),

  -- China: provinces (and municipalities) with their cities and districts.
  ('10101', '北京', 'beijing',   '101', 2, 0, NULL),
  ('101010100', '北京', 'beijing',  '10101', 3, 1, NULL),
  ('101010200', '海淀', 'haidian',  '10101', 3, 1, NULL),
  ('101010300', '朝阳', 'chaoyang', '10101', 3, 1, NULL),
  ('10102', '上海', 'shanghai',  '101', 2, 0, NULL),
  ('101020100', '上海', 'shanghai', '10102', 3, 1, NULL),
  ('101020200', '闵行', 'minhang',  '10102', 3, 1, NULL),
  ('10109', '河北', 'hebei',     '101', 2, 0, NULL),
  ('101090101', '石家庄', 'shijiazhuang', '10109', 3, 1, NULL),
  ('101090201', '保定',   'baoding',      '10109', 3, 1, NULL),
  ('10112', '山东', 'shandong',  '101', 2, 0, NULL),
  ('101120101', '济南', 'jinan',    '10112', 3, 1, NULL),
  ('101120201', '青岛', 'qingdao',  '10112', 3, 1, NULL),
  ('10113', '新疆', 'xinjiang',  '101', 2, 0, NULL),
  ('101130101', '乌鲁木齐', 'urumqi', '10113', 3, 1, NULL),
  ('10119', '江苏', 'jiangsu',   '101', 2, 0, NULL),
  ('101190101', '南京', 'nanjing',  '10119', 3, 1, NULL),
  ('101190401', '苏州', 'suzhou',   '10119', 3, 1, NULL),
  ('10121', '浙江', 'zhejiang',  '101', 2, 0, NULL),
  ('101210101', '杭州', 'hangzhou', '10121', 3, 1, NULL),
  ('101210401', '宁波', 'ningbo',   '10121', 3, 1, NULL),
  ('10128', '广东', 'guangdong', '101', 2, 0, NULL),
  ('101280101', '广州', 'guangzhou', '10128', 3, 1, NULL),
  ('101280601', '深圳', 'shenzhen',  '10128', 3, 1, NULL),
  ('101280800', '佛山', 'foshan',    '10128', 3, 1, NULL),

  -- France
  ('20201', '法兰西岛', 'Île-de-France', '202', 2, 0, NULL),
  ('2020101', '巴黎', 'paris', '20201', 3, 1, NULL),
  ('20202', '普罗旺斯-阿尔卑斯-蓝色海岸', 'provence-Alpes-Côte d''Azur', '202', 2, 0, NULL),
  ('2020201', '马赛', 'marseille', '20202', 3, 1, NULL),
  ('2020202', '尼斯', 'nice',      '20202', 3, 1, NULL),
  ('20203', '布列塔尼', 'brittany', '202', 2, 0, 'bretagne'),
  ('2020301', '雷恩', 'rennes', '20203', 3, 1, NULL),

  -- Italy
  ('20401', '拉齐奥', 'lazio', '204', 2, 0, NULL),
  ('2040101', '罗马', 'rome', '20401', 3, 1, 'roma'),
  ('2040102', '蒂沃利', 'tivoli', '20401', 3, 1, NULL),
  ('20402', '伦巴第', 'lombardy', '204', 2, 0, 'lombardia'),
  ('2040201', '米兰', 'milan', '20402', 3, 1, 'milano'),
  ('2040202', '贝加莫', 'bergamo', '20402', 3, 1, NULL),
  ('20403', '托斯卡纳', 'tuscany', '204', 2, 0, 'toscana'),
  ('2040301', '佛罗伦萨', 'florence', '20403', 3, 1, 'firenze'),

  -- Spain
  ('20601', '马德里自治区', 'community of Madrid', '206', 2, 0, 'comunidad de Madrid'),
  ('2060101', '马德里', 'madrid', '20601', 3, 1, NULL),
  ('20602', '加泰罗尼亚', 'catalonia', '206', 2, 0, 'cataluña'),
  ('2060201', '巴塞罗那', 'barcelona', '20602', 3, 1, NULL),
  ('20603', '安达卢西亚', 'andalusia', '206', 2, 0, 'andalucía'),
  ('2060301', '塞维利亚', 'seville', '20603', 3, 1, 'sevilla'),

  -- Russia
  ('20801', '莫斯科州', 'moscow Oblast', '208', 2, 0, 'московская область'),
  ('2080101', '莫斯科', 'moscow', '20801', 3, 1, 'москва'),
  ('20802', '列宁格勒州', 'leningrad Oblast', '208', 2, 0, 'ленинградская область'),
  ('2080201', '圣彼得堡', 'saint Petersburg', '20802', 3, 1, 'санкт-петербург');

INSERT INTO PROVINCETABLE (ProvinceID, ProvinceName) VALUES
  ('10101', '北京'), ('10102', '上海'), ('10109', '河北'), ('10112', '山东'),
  ('10113', '新疆'), ('10119', '江苏'), ('10121', '浙江'), ('10128', '广东');
INSERT INTO PROVINCETABLE_EN (ProvinceID, ProvinceName) VALUES
  ('10101', 'Beijing'), ('10102', 'Shanghai'), ('10109', 'Hebei'), ('10112', 'Shandong'),
  ('10113', 'Xinjiang'), ('10119', 'Jiangsu'), ('10121', 'Zhejiang'), ('10128', 'Guangdong');

INSERT INTO CITYSTABLE (CityID, CityName, ProvinceID, FirstLetter) VALUES
  ('101010100', '北京', '10101', 'B'), ('101010200', '海淀', '10101', 'H'),
  ('101010300', '朝阳', '10101', 'C'),
  ('101020100', '上海', '10102', 'S'), ('101020200', '闵行', '10102', 'M'),
  ('101090101', '石家庄', '10109', 'S'), ('101090201', '保定', '10109', 'B'),
  ('101120101', '济南', '10112', 'J'), ('101120201', '青岛', '10112', 'Q'),
  ('101130101', '乌鲁木齐', '10113', 'W'),
  ('101190101', '南京', '10119', 'N'), ('101190401', '苏州', '10119', 'S'),
  ('101210101', '杭州', '10121', 'H'), ('101210401', '宁波', '10121', 'N'),
  ('101280101', '广州', '10128', 'G'), ('101280601', '深圳', '10128', 'S'),
  ('101280800', '佛山', '10128', 'F');
INSERT INTO CITYTABLE_EN (CityID, CityName, ProvinceID, FirstLetter) VALUES
  ('101010100', 'Beijing', '10101', 'B'), ('101010200', 'Haidian', '10101', 'H'),
  ('101010300', 'Chaoyang', '10101', 'C'),
  ('101020100', 'Shanghai', '10102', 'S'), ('101020200', 'Minhang', '10102', 'M'),
  ('101090101', 'Shijiazhuang', '10109', 'S'), ('101090201', 'Baoding', '10109', 'B'),
  ('101120101', 'Jinan', '10112', 'J'), ('101120201', 'Qingdao', '10112', 'Q'),
  ('101130101', 'Urumqi', '10113', 'U'),
  ('101190101', 'Nanjing', '10119', 'N'), ('101190401', 'Suzhou', '10119', 'S'),
  ('101210101', 'Hangzhou', '10121', 'H'), ('101210401', 'Ningbo', '10121', 'N'),
  ('101280101', 'Guangzhou', '10128', 'G'), ('101280601', 'Shenzhen', '10128', 'S'),
  ('101280800', 'Foshan', '10128', 'F');

COMMIT;
