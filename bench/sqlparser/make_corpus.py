#!/usr/bin/env python3
"""Writes the benchmark corpus of the SQL parser: statements separated by a line holding only "--".

  make_corpus.py -o FILE [--wide N] [--seed S] [--append OTHER_CORPUS ...]

The corpus holds the module's own statements (the data module's dataset queries, the extension
chain's checks, the list query and the pickers' statements), then N generated wide statements
(select lists, IN lists, CASE branches, joins, comments, quoted names, parameters) of 50 to
3,000 tokens, then, with --append, the statements of other corpus files (for example one made
by the peers' gen-corpus.py).
"""
import argparse
import random

MODULE = [
    "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE "
    "WHERE (COD_EMPR = :PSM_COD_EMPR)",
    "select pai_empr,nom_empr,nit_empr,bmp_repo from gn_empre where cod_empr = :P_COD_EMPR",
    "select * from nm_painc where cod_empr = :pcodempr",
    "SELECT * FROM NM_EPARC WHERE COD_EMPR =:CODEMPR",
    " select cod_empr, nom_enti, cod_enti, tip_enti  from nm_entid  where cod_empr = :pcodempr "
    " and cod_sucu = 0  and tip_enti = UPPER('ARP') ",
    " select cod_empr, nom_enti, cod_enti, tip_enti  from nm_entid  where cod_empr = :pcodempr "
    " and cod_sucu = 0  and tip_enti = UPPER('EPS') ",
    " select pai_empr from gn_empre where cod_empr = :psmcod_empr",
    "select cod_empl,nro_cont,num_reso,num_inpr,num_dias,bas_liqu,fec_desd,  fec_hast,num_diat, "
    "cod_conc,tip_inca,gru_enfe from  nm_incap where cod_empr = :pCodEmpr   and cod_empl = :pCodEmpl"
    "   AND fec_desd >= :fec_inic order by fec_desd ",
    "\n".join([" SELECT                          ", "   COD_EMPL, NRO_CONT, NUM_RESO, ",
               "   NUM_INPR, NUM_DIAS, BAS_LIQU, ", "   FEC_DESD, FEC_HAST, NUM_DIAT, ",
               "   COD_CONC, TIP_INCA, GRU_ENFE  ", " FROM NM_INCAP                   ",
               " WHERE COD_EMPR =  :COD_EMPR     ", "   AND COD_EMPL =  :COD_EMPL     ",
               "   AND NRO_CONT =  :NRO_CONT     ", "   AND NUM_RESO =  :NUM_RESO     "]),
    "\n".join([" SELECT                          ", " COD_EMPL, NRO_CONT, NUM_RESO, ", " NUM_INPR,",
               " NUM_DIAS, BAS_LIQU, ", " FEC_DESD, FEC_HAST, NUM_DIAT, ",
               " COD_CONC, TIP_INCA, GRU_ENFE  ", " FROM NM_INCAP                   ",
               " WHERE COD_EMPR =  :COD_EMPR     ", " AND COD_EMPL =  :COD_EMPL     ",
               " AND NRO_CONT =  :NRO_CONT     ", " AND RMT_INCA = :PINRMTINCA", " AND EST_INCA = 'A'"]),
    "\n".join([" SELECT                          ", "   COD_EMPL, NRO_CONT, NUM_RESO, ",
               "   NUM_INPR, NUM_DIAS, BAS_LIQU, ", "   FEC_DESD, FEC_HAST, NUM_DIAT, ",
               "   COD_CONC, TIP_INCA, GRU_ENFE  ", " FROM NM_INCAP                   ",
               " WHERE COD_EMPR =  :COD_EMPR     ", "   AND COD_EMPL =  :COD_EMPL     ",
               "   AND NRO_CONT =  :NRO_CONT     ", "   AND FEC_DESD <= :FEC_DESD     ",
               " ORDER BY FEC_DESD DESC"]),
    "SELECT I.*, C.FEC_INGR AS DTF_FEC_INGR, G.CAL_NORM AS DTF_CAL_NORM, G.INI_CALN AS DTF_INI_CALN "
    "FROM NM_INCAP I INNER JOIN NM_CONTR C ON C.COD_EMPR = I.COD_EMPR AND C.COD_EMPL = I.COD_EMPL "
    "AND C.NRO_CONT = I.NRO_CONT LEFT OUTER JOIN NM_GPROT G ON G.COD_EMPR = C.COD_EMPR "
    "AND G.COD_GPRO = C.COD_GPRO WHERE I.COD_EMPR = :COD_EMPR ORDER BY I.COD_EMPL, I.FEC_DESD DESC",
    "select c.nro_cont, e.cod_empl, e.ape_empl, e.nom_empl, e.cod_inte from bi_emple e "
    "inner join nm_contr c on c.cod_empr = e.cod_empr and c.cod_empl = e.cod_empl "
    "where e.cod_empr = :cod_empr and c.ind_acti = 'A' order by e.ape_empl, e.nom_empl",
    "select c.cod_conc, c.nom_conc, p.tip_inca from nm_conce c inner join nm_painc p "
    "on p.cod_empr = c.cod_empr and p.cod_conc = c.cod_conc where c.cod_empr = :cod_empr "
    "and p.tip_nomi <> 'S' union select c.cod_conc, c.nom_conc, p.tip_inca from nm_conce c "
    "inner join nm_painc p on p.cod_empr = c.cod_empr and p.cod_conc = c.cod_conc "
    "inner join nm_concn n on n.cod_empr = p.cod_empr and n.cod_conc = p.cod_conc "
    "inner join nm_dconn d on d.cod_empr = n.cod_empr and d.cod_conc = n.cod_conc "
    "where c.cod_empr = :cod_empr",
    "select a.rmt_acci, a.num_form, a.fec_atep, e.cod_empl, e.nom_empl, e.ape_empl, c.nro_cont "
    "from so_epact a inner join bi_emple e on e.cod_empr = a.cod_empr and e.cod_empl = a.cod_empl "
    "inner join nm_contr c on c.cod_empr = a.cod_empr and c.cod_empl = a.cod_empl "
    "where a.cod_empr = :cod_empr and a.cod_empl = :cod_empl",
    "SELECT RMT_INCA, NUM_RESO, FEC_DESD, FEC_HAST, NUM_DIAS, NUM_DIAT, COD_CONC, TIP_INCA, "
    "COD_DIAR, BAS_LIQU, 'S' AS IND_PRGA FROM NM_INCAP WHERE COD_EMPR = :COD_EMPR "
    "AND COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT AND NUM_RESO <> :NUM_IREC "
    "ORDER BY FEC_DESD DESC",
    "SELECT RMT_INCA, NUM_RESO, FEC_DESD, FEC_HAST, NUM_DIAS, COD_CONC, TIP_INCA, COD_DIAR, "
    "BAS_LIQU FROM NM_INCAP WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL "
    "AND NRO_CONT = :NRO_CONT AND TRA_CRIP = 'S'",
    "-- recovery association\nupdate nm_recin set val_reci = :val_reci, act_usua = :act_usua, "
    "act_hora = :act_hora, act_esta = 'M' where cod_empr = :cod_empr and rmt_reci = :rmt_reci",
    "insert into nm_detin (cod_empr, rmt_reci, num_reso, val_deta, fec_deta, act_usua, act_hora, "
    "act_esta) values (:cod_empr, :rmt_reci, :num_reso, :val_deta, :fec_deta, :act_usua, "
    ":act_hora, 'A')",
    "delete from gn_archi where cod_empr = :cod_empr and mod_arch = 'NM' and pro_arch = 'ZNMINCAP' "
    "and cod_arch = :cod_arch",
]

TABLES = ["NM_INCAP", "BI_EMPLE", "NM_CONTR", "GN_EMPRE", "NM_ENTID", "NM_CONCE", "GN_CALEN"]
COLS = ["COD_EMPR", "COD_EMPL", "RMT_INCA", "FEC_DESD", "FEC_HAST", "NUM_DIAS", "TIP_INCA",
        "EST_INCA", "VAL_INCA", "COD_CONC", "NOM_EMPL", "APE_EMPL", "NRO_CONT", "IND_ACTI"]
WORDS = ["ACTIVO", "It's", "O'Brien", "MATERNIDAD", "a,b", "Año Único", "x -- y"]


def quote(s):
    return "'" + s.replace("'", "''") + "'"


def wide(r, items):
    alias = {t: "T%d" % i for i, t in enumerate(TABLES)}
    out = []
    for i in range(items):
        t = r.choice(TABLES)
        c = r.choice(COLS)
        k = r.randrange(6)
        if k == 0:
            out.append("%s.%s" % (alias[t], c))
        elif k == 1:
            out.append("COALESCE(%s.%s, 0) AS V%d" % (alias[t], c, i))
        elif k == 2:
            out.append("CASE WHEN %s.%s = %s THEN 1 ELSE 0 END AS C%d"
                       % (alias[t], c, quote(r.choice(WORDS)), i))
        elif k == 3:
            out.append('%s.%s AS "Col %d"' % (alias[t], c, i))
        elif k == 4:
            out.append("(SELECT MAX(X.%s) FROM %s X WHERE X.COD_EMPR = T0.COD_EMPR) AS M%d"
                       % (c, t, i))
        else:
            out.append("%s.%s + :P%d" % (alias[t], c, i))
    ins = ", ".join(quote(r.choice(WORDS)) for _ in range(r.randrange(3, 30)))
    joins = "\n".join("%s JOIN %s %s ON %s.COD_EMPR = T0.COD_EMPR"
                      % (r.choice(["INNER", "LEFT OUTER"]), t, alias[t], alias[t])
                      for t in TABLES[1:r.randrange(2, len(TABLES))])
    return ("select %s\n  from NM_INCAP T0\n%s\n where T0.COD_EMPR = :EMP /* company */\n"
            "   and T0.TIP_INCA in (%s) -- types\n order by 1 desc"
            % (",\n       ".join(out), joins, ins))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-o", required=True)
    ap.add_argument("--wide", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--append", nargs="*", default=[])
    a = ap.parse_args()
    r = random.Random(a.seed)
    statements = list(MODULE)
    for _ in range(a.wide):
        statements.append(wide(r, r.choice([3, 8, 20, 60, 200])))
    text = "\n--\n".join(statements) + "\n"
    for other in a.append:
        with open(other, encoding="utf-8") as f:
            text += "--\n" + f.read()
    with open(a.o, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
