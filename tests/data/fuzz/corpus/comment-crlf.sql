SELECT COUNT(*) -- x
FROM T WHERE a = 'zqx' -- y
AND b = 1