-- 100,000 accounts with random coins and records, and 20,000 matches finished today,
-- for the ranking benchmarks. Run on a database hanvel-server has created.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO accounts (player_id, secret_hash, nickname, coins, wins, draws, losses)
SELECT 100000 + i, 'x', 'Player' || (100000 + i), abs(random()) % 1000000,
       abs(random()) % 200, abs(random()) % 20, abs(random()) % 200 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO match_records (zone, red_player, black_player, winner, stake)
SELECT 'NR1', 100001 + abs(random()) % 100000, 100001 + abs(random()) % 100000,
       abs(random()) % 3 - 1, 50 FROM n;
