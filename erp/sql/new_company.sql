/*
  What a company fresh from the ERP holds beyond the reference rows: the value added
  taxes (articles name their tax; a load never creates one) and the inventory entry
  concepts an opening inventory is entered with. The demo company PRUEBAS starts here,
  so a load plan can move a whole small company into it.
*/

INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, PCTJE_IMPUESTO, UNIDAD_IMPTO, CUOTA_IMPTO, ES_PREDET)
  VALUES (100, 'IVA 16%', 44, 'P', 16, NULL, 0, 'S');
INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, PCTJE_IMPUESTO, UNIDAD_IMPTO, CUOTA_IMPTO, ES_PREDET)
  VALUES (101, 'IVA 0%', 44, 'P', 0, NULL, 0, 'N');

INSERT INTO CONCEPTOS_IN (CONCEPTO_IN_ID, NOMBRE, NOMBRE_ABREV, NATURALEZA, ES_PREDET) VALUES (28, 'Inventario inicial', 'INICIAL', 'E', 'S');
INSERT INTO CONCEPTOS_IN (CONCEPTO_IN_ID, NOMBRE, NOMBRE_ABREV, NATURALEZA, ES_PREDET) VALUES (29, 'Entrada por traspaso', 'TRASP+', 'E', 'N');

COMMIT;
