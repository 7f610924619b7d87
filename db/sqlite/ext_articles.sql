-- Extension of the company schema: article registration. Applied after main.sql on new databases and
-- as the step to version 2 on older ones, so every statement must be idempotent
-- (IF NOT EXISTS, DROP ... IF EXISTS before CREATE).

-- Categories whose articles are weighed: the article dialog ticks "Producto
-- para Balanza" from the category.
ALTER TABLE V_TA_RUBROS ADD COLUMN pesable BIT NOT NULL DEFAULT 0;
